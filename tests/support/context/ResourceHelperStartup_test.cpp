// The helper class's start-up and exit (steps b, c and d of the library's
// start): what they set up and release, and that each runs once per process.
#include "EarlyExaminer.h"
#include "LibraryStartup.h"
#include "ResourceHelper.h"

#include <gtest/gtest.h>

namespace {

void ignorePush(const QString &, const QString &, const TLangString &) {}

TEST(HelperStartup, RunsOnceAndEndsOnce) {
  // Start-up clears what a host may have set before it.
  TResourceHelper::OnPushIdent = ignorePush;
  TResourceHelper::ClassIdentPattern = QStringLiteral("before");
  TResourceHelper::ClassStrings.insert(QStringLiteral("before"), QString());
  EXPECT_EQ(ResourceHelperClass, nullptr);
  EXPECT_FALSE(TResourceHelper::IsRegisteredFormat(QStringLiteral(".png")));

  std::optional<TResourceHelper> survivor;
  {
    TLibraryStartup startup;
    EXPECT_EQ(ResourceHelperClass, &typeid(TResourceHelper));
    EXPECT_EQ(TResourceHelper::OnPushIdent, nullptr);
    EXPECT_TRUE(TResourceHelper::ClassIdentPattern.isEmpty());
    EXPECT_TRUE(TResourceHelper::ClassStrings.isEmpty());
    EXPECT_TRUE(TResourceHelper::IsRegisteredFormat(QStringLiteral(".png")));
    EXPECT_FALSE(TResourceHelper::LogonInfo.SID.isEmpty());
    EXPECT_GT(TResourceHelper::BootTime, 0.0);
    EXPECT_FALSE(EarlyExaminer::ProcessChain.isEmpty());
    EXPECT_FALSE(EarlyExaminer::ModulePath.isEmpty());

    // A second start-up changes nothing.
    const QString chain = EarlyExaminer::ProcessChain;
    EarlyExaminer::ProcessChain = QStringLiteral("kept");
    TResourceHelper::ClassIdentPattern = QStringLiteral("kept");
    TResourceHelper::OnPushIdent = ignorePush;
    EarlyExaminer::Initialize();
    EarlyExaminer::SetProcessInfo();
    TResourceHelper::ClassInitialize();
    EXPECT_EQ(EarlyExaminer::ProcessChain, "kept");
    EXPECT_EQ(TResourceHelper::ClassIdentPattern, "kept");
    EXPECT_EQ(TResourceHelper::OnPushIdent, &ignorePush);
    EarlyExaminer::ProcessChain = chain;

    // What a host hands over becomes the library's, released at the end;
    // an instance may outlive the exit work.
    TResourceHelper::CommonImages = std::make_unique<TImageList>();
    TResourceHelper::CommonImageIdents = std::make_unique<QStringList>();
    survivor.emplace(QStringLiteral("x"), TResourceHelper::iptRegEx);
  }
  EXPECT_EQ(ResourceHelperClass, nullptr);
  EXPECT_TRUE(TResourceHelper::GraphicExtensions().isEmpty());
  EXPECT_TRUE(TResourceHelper::ClassIdentPattern.isEmpty());
  EXPECT_TRUE(TResourceHelper::LogonInfo.SID.isEmpty());
  EXPECT_TRUE(TResourceHelper::LogonInfo.UserName.isEmpty());
  EXPECT_TRUE(TResourceHelper::LiveInstances().empty());
  EXPECT_EQ(TResourceHelper::CommonImages, nullptr);
  EXPECT_EQ(TResourceHelper::CommonImageIdents, nullptr);
  EXPECT_TRUE(EarlyExaminer::ProcessChain.isEmpty());
  EXPECT_TRUE(EarlyExaminer::ProcessExeName.isEmpty());
  EXPECT_TRUE(EarlyExaminer::ModulePath.isEmpty());
  survivor.reset();

  // A second exit, and a start-up after the exit, do nothing.
  TResourceHelper::ClassIdentPattern = QStringLiteral("after");
  EarlyExaminer::ProcessChain = QStringLiteral("after");
  TResourceHelper::ClassFinalize();
  EarlyExaminer::Finalize();
  EXPECT_EQ(TResourceHelper::ClassIdentPattern, "after");
  EXPECT_EQ(EarlyExaminer::ProcessChain, "after");
  TResourceHelper::ClassInitialize();
  EarlyExaminer::Initialize();
  EXPECT_TRUE(TResourceHelper::GraphicExtensions().isEmpty());
  EXPECT_EQ(EarlyExaminer::ProcessChain, "after");
}

} // namespace
