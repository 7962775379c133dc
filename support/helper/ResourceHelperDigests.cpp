// TResourceHelper's digests (MD5, SHA-256 through OpenSSL's EVP interface)
// and its own check number.
#include "ResourceHelper.h"

#include "rtl/FileStream.h"

#include <openssl/evp.h>

#include <memory>

namespace {

// Files and streams are read in blocks of this size, so that hashing needs
// the same memory whatever their size. 64 KiB rather than 4 KiB: with 4 KiB
// reads the system calls alone cost a tenth of the time on a file in the
// page cache.
constexpr qint64 blockSize = 64 * 1024;

struct DigestContextDeleter {
  void operator()(EVP_MD_CTX *p) const { EVP_MD_CTX_free(p); }
};

[[noreturn]] void raiseDigestFailure() {
  throw rtl::Exception(QStringLiteral("The digest could not be computed"));
}

// The digest of the stream's bytes from its position to its end, as bytes.
QByteArray streamDigest(const EVP_MD *algorithm, rtl::TStream &aStream) {
  std::unique_ptr<EVP_MD_CTX, DigestContextDeleter> context(EVP_MD_CTX_new());
  if (!context || EVP_DigestInit_ex(context.get(), algorithm, nullptr) != 1)
    raiseDigestFailure();
  const auto block = std::make_unique<unsigned char[]>(blockSize);
  for (;;) {
    const qint64 n = aStream.Read(block.get(), blockSize);
    if (n <= 0)
      break;
    if (EVP_DigestUpdate(context.get(), block.get(), static_cast<size_t>(n)) != 1)
      raiseDigestFailure();
  }
  QByteArray digest(EVP_MD_get_size(algorithm), Qt::Uninitialized);
  unsigned int length = 0;
  if (EVP_DigestFinal_ex(context.get(), reinterpret_cast<unsigned char *>(digest.data()), &length) != 1)
    raiseDigestFailure();
  digest.truncate(length);
  return digest;
}

QString hexDigest(const EVP_MD *algorithm, rtl::TStream &aStream) {
  return QString::fromLatin1(streamDigest(algorithm, aStream).toHex());
}

// Read-only, and others may go on reading and writing the file meanwhile.
QString fileHexDigest(const EVP_MD *algorithm, const QString &aFileName) {
  rtl::TFileStream file(aFileName, rtl::fmOpenRead | rtl::fmShareDenyNone);
  return hexDigest(algorithm, file);
}

} // namespace

int TResourceHelper::CalcCheck(const QString &Source) {
  // The fixed values of the check number. They are part of every check
  // number already produced: never change them.
  //   bit offsets for the 1-based positions 1, 2, 0 modulo 3: 0, 8, 16
  //   result = (sum mod 97) * 2^24 + (sum div 257)
  // 96 * 2^24 + (2^32 - 1) div 257 = 1 627 389 951, so the result is never
  // negative as a 32-bit signed integer.
  constexpr unsigned offsets[3] = {16, 0, 8}; // indexed by position mod 3
  constexpr quint32 remainderDivisor = 97;
  constexpr quint32 powerOfTwo = 1u << 24;
  constexpr quint32 quotientDivisor = 257;

  if (Source.isEmpty())
    return 0;
  quint32 sum = 0;
  for (qsizetype i = 0; i < Source.size(); ++i)
    sum ^= static_cast<quint32>(Source[i].unicode()) << offsets[(i + 1) % 3];
  return static_cast<int>(sum % remainderDivisor * powerOfTwo + sum / quotientDivisor);
}

QString TResourceHelper::CalcMD5(const QString &aFileName) { return fileHexDigest(EVP_md5(), aFileName); }

QString TResourceHelper::CalcMD5(rtl::TStream &aStream) { return hexDigest(EVP_md5(), aStream); }

QString TResourceHelper::CalcSHA256(const QString &aFileName) { return fileHexDigest(EVP_sha256(), aFileName); }

QString TResourceHelper::CalcSHA256(rtl::TStream &aStream) { return hexDigest(EVP_sha256(), aStream); }

QByteArray TResourceHelper::SHA256(const QString &aString) {
  const QByteArray utf8 = aString.toUtf8();
  QByteArray digest(32, Qt::Uninitialized);
  unsigned int length = 0;
  if (EVP_Digest(utf8.constData(), static_cast<size_t>(utf8.size()), reinterpret_cast<unsigned char *>(digest.data()),
                 &length, EVP_sha256(), nullptr) != 1)
    raiseDigestFailure();
  return digest;
}
