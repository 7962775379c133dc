// TResourceHelper: the support library's helper class. Its class (static)
// functions are grouped by concern below and implemented in one
// ResourceHelper<Concern>.cpp file each.
#pragma once

#include "FileTime.h"
#include "ImageList.h"
#include "LangString.h"
#include "MimeTypeTable.h"
#include "SupportExport.h"
#include "rtl/DateTime.h"
#include "rtl/Exception.h"
#include "rtl/Stream.h"
#include "rtl/Variant.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <typeinfo>
#include <vector>

class QObject;

class TARNWICK_SUPPORT_EXPORT TResourceHelper {
public:
  // --- Pattern matching (ResourceHelperRegEx.cpp) --------------------------

  // Tells whether sRegEx (PCRE syntax, Unicode mode, any Unicode line break
  // counts as a line break, empty matches never accepted) matches anywhere in
  // sTest. With Matches, the list is emptied, then every non-overlapping match
  // from left to right is appended as its whole text followed by its groups
  // up to the highest group that took part (a lower group that did not take
  // part is the empty text); the result is then whether the list is non-empty.
  // An invalid pattern raises rtl::ERegExError naming the offset and PCRE's
  // reason; so does a match that the engine cannot run: a text that is not
  // valid UTF-16 (a lone surrogate), or the engine's match or depth limit.
  // Time grows linearly with the text's length and the number of matches.
  static bool IsRegExMatch(const QString &sRegEx, const QString &sTest, QStringList *Matches = nullptr);

  // --- Version strings (ResourceHelperVersion.cpp) -------------------------

  // What CompareVersion returns for a text that is not a major.minor version.
  static constexpr int VersionCompareError = -2147483647 - 1;

  // True when VersionString is one run of ASCII digits, or two joined by one
  // "." (5, 1.2, 10.05); false for the empty text, ".1", "1.", "1.2.3" or
  // any other character.
  static bool IsValidVersionString(const QString &VersionString);
  // Compares two major.minor versions number by number (1.10 is above 1.9,
  // 1.01 equals 1.1): -1, 0 or 1. Returns VersionCompareError when either
  // text is not two non-empty digit runs joined by a "." or holds a number
  // above 65535 (a version field is 16 bits; such a number is refused rather
  // than cut to its low 16 bits).
  static int CompareVersion(const QString &VersionString1, const QString &VersionString2);

  // --- Text encoders and cleansing (ResourceHelperEncoders.cpp) ------------

  // aString with each quotation mark, "&", "<" and ">" replaced by its HTML
  // entity, in one pass (so "&lt;" becomes "&amp;lt;"); nothing else changes.
  static QString HTMLEncode(const QString &aString);
  // Form encoding over UTF-8 up to the first U+0000: ASCII letters, digits
  // and ! $ ' ( ) * - . _ @ stay, a space becomes "+", every other byte of
  // the UTF-8 form becomes "%XX" (upper-case hex). A surrogate outside a
  // pair is encoded as U+FFFD.
  static QString URLEncode(const QString &aString);
  // Base64 (RFC 4648 alphabet, "=" padding) of Size bytes at Data, with CR LF
  // right after every 76th character, so a text whose length is a multiple
  // of 76 ends with CR LF. Size 0 gives the empty text without reading Data.
  static QString EncodeBase64(const void *Data, quint32 Size);
  // Decodes Base64 leniently: every character outside the 64-character
  // alphabet (line breaks, spaces, "=", any non-ASCII character) is skipped;
  // a final group of three characters gives two bytes, of two one byte, of
  // one nothing.
  static QByteArray DecodeBase64(const QString &Data);
  // Repairs text whose bytes were read in the ANSI code page (rtl/CodePage.h)
  // although they were written in code page 1250: for the language "PL" or
  // "RO" (any letter case) the text is converted to ANSI bytes, with best fit
  // and "?" for characters the code page lacks, and read back as 1250; for
  // any other language it is read back in the ANSI code page.
  static QString ConvertAnsiToUTF(const QString &aString, const QString &iso6391);
  // minLen characters, or, when minLen is below maxlen, from minLen to
  // maxlen - 1 of them, drawn from "!" to "}" after re-seeding the
  // process-wide generator (rtl/Random.h; not fit for secrets).
  static QString makeRandomString(quint8 minLen, quint8 maxlen);
  // aString unchanged when it is an identifier (a Unicode letter or "_",
  // then Unicode letters, decimal digits or "_", each judged by its UTF-16
  // unit, so a surrogate pair is none of them); for the empty text a random
  // one of 15 characters; otherwise repaired in ASCII: a leading digit gets
  // "_" in front, a first character other than A-Z becomes "_", and every
  // later character other than ASCII letters, digits and "_" becomes "_".
  static QString MakeName(const QString &aString);
  // FileName without the characters a Windows path cannot hold: U+0000 to
  // U+001F, the quotation mark, "<", ">" and "|". Everything else (":", "*",
  // "?", both slashes included) stays, in its order.
  static QString CleanseFileName(const QString &FileName);
  // aString with only its ASCII letters and digits, in their order.
  static QString CleanseString(const QString &aString);

  // --- JSON builders (ResourceHelperJson.cpp) ------------------------------

  // Raised by JSONString for a list it cannot turn into an object.
  RTL_DECLARE_EXCEPTION(EJSONTransformError, rtl::Exception);

  // The compact JSON object of Values, read as name and value pairs in
  // order (a name that occurs twice is written twice). Raises
  // EJSONTransformError for an empty list, an odd number of elements, or a
  // name that is not a text (varString, varUString) of the form
  // [A-Za-z$_][A-Za-z0-9$_]*. Values are written as JSON::ValueToText does.
  static QString JSONString(rtl::TVariantList Values);
  // The compact JSON array of Values, each written as JSON::ValueToText does;
  // "[]" for an empty list.
  static QString JSONArray(rtl::TVariantList Values);

  // The steps of the JSON builders.
  class JSON {
  public:
    // text with backspace, tab, line feed, form feed, carriage return, the
    // quotation mark and the backslash as \b \t \n \f \r \" \\, and every
    // other character below U+0020 as \u00xx, and a surrogate that is not
    // half of a pair as \udxxx (it has no UTF-8 form); all else unchanged.
    static QString EscapeText(const QString &text);
    // text between two quotation marks, unchanged inside.
    static QString QuoteText(const QString &text);
    // True when every element at an even position is a text (varString or
    // varUString, not varOleStr) that is a valid member name: a letter, "$"
    // or "_", then letters, digits, "$" or "_", all ASCII. A name ending in a
    // line break is refused. A failure of the pattern engine is passed on.
    static bool CheckNames(const rtl::TVariantList &Values);
    // The JSON text of one value: empty and null as null; integer kinds in
    // decimal (varUInt64 exact above the signed range); floats and currency
    // with up to 15 significant digits and a point (exponent form such as
    // 1E20 outside 1e-4 to 1e15), NaN and infinities as null; a date as the
    // quoted ISO 8601 text "YYYY-MM-DDThh:mm:ss.zzzZ" of its stored value
    // (null outside the years 1 to 9999); booleans as true or false; a text
    // that begins with "[" and ends with "]", or with "{" and "}", unchanged
    // (embedded JSON), any other text quoted and escaped; every other kind
    // as "not supported" in quotation marks.
    static QString ValueToText(const rtl::TVariant &value);
  };

  // --- Digests and check numbers (ResourceHelperDigests.cpp) ---------------

  // A check number of Source's UTF-16 units, of this system's own making
  // (not a published checksum): never negative, 0 for the empty text.
  static int CalcCheck(const QString &Source);
  // Lower-case hexadecimal MD5 of the whole file, opened read-only while
  // others may read and write it, and read in blocks of 64 KiB (memory use
  // does not grow with the file). A file that cannot be opened raises
  // rtl::EFOpenError naming it; a read error raises rtl::EReadError.
  static QString CalcMD5(const QString &aFileName);
  // Lower-case hexadecimal MD5 of the stream's bytes from its position to
  // its end, where it then stands. Errors of the stream are passed on.
  static QString CalcMD5(rtl::TStream &aStream);
  // As CalcMD5, with SHA-256.
  static QString CalcSHA256(const QString &aFileName);
  static QString CalcSHA256(rtl::TStream &aStream);
  // The 32 bytes of the SHA-256 of aString's UTF-8 form.
  static QByteArray SHA256(const QString &aString);

  // --- Text table (ResourceHelperStrings.cpp) ------------------------------
  //
  // Texts by ident: the class-wide table ClassStrings, instance tables that
  // hold a selection of it or a set of their own, the application-wide
  // catalogue as fallback and three host callbacks. A fill that meets an ident
  // twice raises rtl::EListError (the entries added before it stay), an
  // invalid instance pattern or a match the engine cannot finish (its match
  // limit) rtl::ERegExError, and a callback's error passes on unchanged;
  // nothing else raises.

  // How an instance selects its idents: a regular expression tested against
  // the idents of ClassStrings, or a pattern that OnFillStrings interprets.
  enum TIdentPatternType { iptRegEx = 0, iptSQL = 1 };
  // Which steps ClassGetString takes: the table; the table, then OnGetString
  // (with a default only); OnGetString without the table.
  enum TStringSource { ssTable = 0, ssTableThenCallback = 1, ssCallback = 2 };
  // What a lookup without a default yields when the catalogue has no text:
  // the empty text, the ident, or what OnGetString supplies.
  enum TNotFoundResult { nfrEmpty = 0, nfrIdent = 1, nfrCallback = 2 };
  // Ident to text; keys compare exactly.
  using TStringDictionary = QHash<QString, QString>;

  // Host callbacks: plain functions, set and cleared by assignment (nullptr
  // clears); a step whose callback is not set is skipped.
  // Appends idents to Idents and their texts to Results at the same positions.
  using TFillStringsEvent = void (*)(const QString &Pattern, const TLangString &Language, QStringList &Idents,
                                     QStringList &Results);
  // Returns true when it supplies Text for Ident; it may change Ident.
  using TGetStringEvent = bool (*)(QString &Ident, QString &Text, const TLangString &Language);
  // Receives an ident that was asked for and not found, in upper case (a to z),
  // with a proposed text.
  using TPushIdentEvent = void (*)(const QString &Ident, const QString &Result, const TLangString &Language);

  // Class-wide state; the language is the process-wide CurrentLanguage.
  static TStringDictionary ClassStrings; // filled only by RefreshStrings / InitClassStrings
  static QString ClassIdentPattern;      // handed to OnFillStrings for ClassStrings
  static TStringSource StringSource;     // ssTable at start
  static TNotFoundResult NotFoundResult; // nfrEmpty at start
  static TFillStringsEvent OnFillStrings;
  static TGetStringEvent OnGetString;
  static TPushIdentEvent OnPushIdent;

  // The text of Ident: from ClassStrings (unless ssCallback), else from
  // GetStringNotFoundResult; pushes Ident when neither found a text.
  static QString ClassGetString(const QString &Ident);
  // The text of Ident: from ClassStrings (unless ssCallback), else from
  // OnGetString (unless ssTable), else Default. The catalogue is not asked.
  // Every lookup that misses ClassStrings pushes the ident (as OnGetString left
  // it) with Default, also when OnGetString supplied the text.
  static QString ClassGetString(const QString &Ident, const QString &Default);
  // The catalogue's text of Ident in CurrentLanguage; else, by NotFoundResult,
  // the empty text, Ident, or OnGetString's text. True when a text was found.
  static bool GetStringNotFoundResult(const QString &Ident, QString &Result_);
  // Hands Ident in upper case (a to z), Result (Ident itself when not given)
  // and Language (CurrentLanguage when not given; a longer code is cut to two
  // characters) to OnPushIdent, if set.
  static void PushIdent(const QString &Ident);
  static void PushIdent(const QString &Ident, const QString &Result);
  static void PushIdent(const QString &Ident, const QString &Result, const TLangString &Language);
  // Fills ClassStrings through OnFillStrings with ClassIdentPattern and
  // CurrentLanguage; does nothing without the callback or with an empty pattern.
  static void InitClassStrings();
  // Empties Dict and adds Idents with Results at the same positions: n idents
  // and c results add n entries (texts past c are empty, results past n are
  // dropped); with no idents, one entry per result keyed "0", "1" ... Any of
  // the three may be null: no Dict does nothing, a missing list counts as empty.
  static void FillStrings(TStringDictionary *Dict, const QStringList *Idents, const QStringList *Results);
  // Empties ClassStrings and every live instance's table; settings stay.
  static void ClearStrings();
  // Reloads ClassStrings, then each live instance's table in construction
  // order; an instance that a callback destroys meanwhile is left out, and
  // none is skipped because of it.
  static void RefreshStrings();
  // The instances alive now, in construction order.
  static const std::vector<TResourceHelper *> &LiveInstances();

  // Joins the live instances and loads its table. When loading fails the
  // instance leaves the list again and the error passes on.
  TResourceHelper(const QString &IdentPattern, TIdentPatternType PatternType);
  // Leaves the live instances.
  virtual ~TResourceHelper();
  TResourceHelper(const TResourceHelper &) = delete;
  TResourceHelper &operator=(const TResourceHelper &) = delete;

  // iptRegEx: adds every entry of ClassStrings whose ident the pattern
  // matches anywhere (PCRE2 default options: case-sensitive), without
  // emptying the table first. iptSQL: fills the table through OnFillStrings
  // with the instance's pattern.
  void InitInstanceStrings();
  // The instance table's text of Ident, else ClassGetString(Ident) with all its steps.
  QString GetString(const QString &Ident) const;
  // The instance table's text of Ident, else ClassGetString(Ident, Default).
  QString GetString(const QString &Ident, const QString &Default) const;
  const TStringDictionary &InstanceStrings() const { return FInstanceStrings; }
  const QString &IdentPattern() const { return FIdentPattern; }
  TIdentPatternType PatternType() const { return FPatternType; }

private:
  // The live instances; kept apart from the instances so that the exit work
  // can release the list while owners still hold instances.
  static std::vector<TResourceHelper *> &liveInstanceList();
  // The text table's share of the start-up work (callbacks cleared, tables
  // and pattern empty) and of the exit work (tables and list released).
  static void initializeStrings();
  static void finalizeStrings();

  QString FIdentPattern;
  TIdentPatternType FPatternType;
  TStringDictionary FInstanceStrings;

public:
  // --- Process and session context (ResourceHelperContext.cpp) -------------
  //
  // How the program was started and who runs it, recorded at start; nothing
  // here raises or shows a message: what cannot be found stays empty.

  // The logon session of the current user. On Linux: SID "S-1-22-1-<uid>";
  // user name and home from the password database (the home is also the
  // profile); logon domain and server the machine's short host name, as for a
  // local Windows account; type and time from the systemd-logind session.
  struct TLogonInfo {
    QString SID;
    QString UserName;
    QString Upn;
    // 0 and 2 to 13 as Windows numbers logon types, -1 for any other value.
    qint16 LogonType = 0;
    quint32 UserFlags = 0;
    QString LogonDomain;
    QString DNSDomainName;
    // Local time; zero when the session's start is unknown or out of range.
    TDateTime LogonTime = 0;
    QString LogonServer;
    QString LogonScript;
    QString ProfileDirextory;
    QString HomeDirectory;
    QString HomeDrive;
  };

  static TLogonInfo LogonInfo; // filled at start
  static TDateTime BootTime;   // local time the machine started, set at start

  static bool IsService();  // started by the service manager (EarlyExaminer)
  static bool IsLibrary();  // this code lives in a shared library, not in the program
  static bool IsConsole();  // the application object is not a GUI one
  static bool IsWebApp();   // runs under a web server's worker (EarlyExaminer)
  static bool IsIsapi();    // IsWebApp and IsLibrary
  static bool IsUniGUI();   // always false
  static bool HasGUI();     // neither service nor web application
  // The object that is to own components the library creates: none for a web
  // application (no web framework's application object exists here), else
  // the application object; without one, an object of the library's own,
  // made on first use and released by the exit work.
  static QObject *GetOwner();

  // The stored logon type: 0 and 2 to 13 stay, anything else becomes -1.
  static qint16 LogonTypeFromSystem(int aLogonType);
  // The local time the machine started, from the local time aNow and the
  // 64-bit time since boot (the 32-bit tick count would wrap after 49.7 days).
  static TDateTime CalcBootTime(TDateTime aNow, quint64 aUptimeMilliseconds);

  // Start-up work: clears the text-table callbacks and the file-type state,
  // readies GraphicExtensions, empties the text tables, fills LogonInfo and
  // BootTime. Exit work: releases the text tables, the image lists and their
  // idents and GraphicExtensions, then empties ClassIdentPattern and
  // LogonInfo. Each runs once per process; exit only after start-up.
  static void ClassInitialize();
  static void ClassFinalize();

protected:
  // The state code of a service (1 stopped, 2 start pending, 3 stop pending,
  // 4 running, 5 continue pending, 6 pause pending, 7 paused); 0 when there is
  // no service manager, no such service, or the query fails.
  static quint8 getServiceStatus(const QString &ServiceName);

public:
  // --- File types (ResourceHelperFileTypes.cpp) ----------------------------

  // Each loadable image format's extension, upper case with its dot (".PNG"),
  // from the image-format registry; empty before the start-up work and after
  // the exit work. The start-up work builds it, once, from the registry as it
  // stands then: a host that changes its plugin paths later gets the same
  // list. May be called from any thread.
  static QStringList GraphicExtensions();
  // Where GetMimeType's table is read from when it is first needed.
  static QString MimeTypesFile; // "/etc/mime.types"
  // Shared image lists and the idents of their images (an ident's position is
  // its image's index in both lists). A host assigns them and the library
  // releases them at its end.
  static std::unique_ptr<TImageList> CommonImages;
  static std::unique_ptr<TImageList> CommonImagesAlt;
  static std::unique_ptr<QStringList> CommonImageIdents;
  // Fills aImages with the images whose idents aPattern selects and, when
  // aIdents is given, appends their idents in the same order; true when it loaded.
  using TCommonImagesLoader =
      std::function<bool(bool aAlternate, const QString &aPattern, TImageList *aImages, QStringList *aIdents)>;
  static TCommonImagesLoader CommonImagesLoader; // not owned; empty by default

  // The extensions of the image-format registry as GraphicExtensions holds
  // them, asked anew: the formats that QImageReader::supportedImageFormats
  // names, read from the plugins' metadata without loading the plugins.
  // Complete only once the application object exists.
  static QStringList LoadableImageExtensions();
  // Whether extention (with its dot, any letter case) is a loadable image format.
  static bool IsRegisteredFormat(const QString &extention);
  // Clears the image lists that exist and reloads them through the loader
  // with the pattern "Common.%". The alternate list is loaded without the
  // ident list when the first load listed the idents. Without an ident list
  // the lists are loaded without one.
  static void RefreshCommonImages();

protected:
  // Content types by extension, read from MimeTypesFile on the first call of
  // GetMimeType and never refilled.
  static std::unique_ptr<TMimeTypeTable> MimeTypeTable;
  // The content type of FileName's extension, or "application/octet-stream".
  static QString GetMimeType(const QString &FileName);
  // The position of Ident in CommonImageIdents (letter case ignored), or -1.
  static int GetCommonImageIndex(const QString &Ident);

private:
  // The file types' share of the start-up work (host state cleared,
  // GraphicExtensions readied) and of the exit work (released).
  static void initializeFileTypes();
  static void finalizeFileTypes();

public:
  // --- File times (ResourceHelperFileTime.cpp) -----------------------------

  // A file time (UTC) as a local TDateTime, to the millisecond, with the
  // offset from UTC in force now. Raises rtl::EConvertError for file times
  // of 2^63 and above and for local times before 1601 or after 9999.
  static TDateTime FileTimeToDateTime(const FILETIME &ft);
  // A local TDateTime as a file time (UTC), to the millisecond, with the
  // offset in force now. Raises rtl::EConvertError for a value that is no
  // number, lies outside 1601 to 9999, or falls before 1601 in UTC.
  static FILETIME DateTimeToFileTime(TDateTime dt);

public:
  // --- CSV export (ResourceHelperCsv.cpp; datasets in Dataset.h) ----------

  // MakeCSV with the separator ";" and no quote text.
  static bool MakeCSV(class TDataSet *aDataset, bool bIncludeHeader, const QString &aFileName);
  // Writes the records of aDataset from its current one to its end (where it
  // is left) to aFileName: the field names first when bIncludeHeader, then
  // one line per record, the values joined by sSeparator; a null value gives
  // nothing, a value of a string kind (TFieldType) stands between two sQuote
  // texts; nothing is escaped. Every line ends with CR LF; the text is in the
  // ANSI code page (rtl/CodePage.h), a character it cannot hold written as
  // its default character ("?"). The text goes to the file in pieces as the
  // records come, so memory does not grow with their number, through
  // rtl::TSafeFileWriter: an existing file is replaced only by the complete
  // new one (a FIFO or a device is written as a stream). False without a
  // file for an absent or empty dataset; false, with the old file untouched
  // and no partial file left, when the file cannot be created or written (no
  // folder, no right, locked, full disk) or the text cannot be encoded. An
  // error of the dataset while it is read reaches the caller, and then no
  // file is written.
  static bool MakeCSV(class TDataSet *aDataset, bool bIncludeHeader, const QString &sSeparator,
                      const QString &sQuote, const QString &aFileName);

public:
  // --- Files, paths and module information (ResourceHelperFiles.cpp, -----
  // --- ResourceHelperModuleInfo.cpp) ---------------------------------------

  // The text fields of a version resource, by ordinal.
  enum TModuleInfo {
    miComments,
    miInternalName,
    miProductName,
    miCompanyName,
    miLegalCopyright,
    miProductVersion,
    miFileDescription,
    miLegalTrademarks,
    miPrivateBuild,
    miFileVersion,
    miOriginalFilename,
    miSpecialBuild
  };
  // The storage folders' name when the version resource names no company.
  static inline const QString DefaultCompanyName = QStringLiteral("Tarnwick");

  // True when fileName names an existing folder, or an existing file whose
  // folder exists, and that folder is not on the network (no //server/share
  // or \\server\share form, no network file system). False for a path that
  // does not exist. Never raises.
  static bool isLocal(const QString &fileName);
  // The size of the first entry that FileName names ("*" and "?" allowed in
  // its last part; platform/FileSystem.h says which entry is first), full
  // 64 bits; 0 for a folder; -1 when nothing matches. Never raises.
  static qint64 getFileSize(const QString &FileName);
  // A new empty file "tmp" + six characters in the temporary folder ($TMPDIR,
  // else /tmp), readable by the user alone; it stays and is the caller's.
  // Raises rtl::EInOutError with the system's reason when it cannot be made.
  static QString GetTempFile();
  // A new empty file, readable by the user alone, named 00000000<ext>,
  // 00000001<ext> ... (the first free number, eight upper-case hexadecimal
  // digits; it stays and is the caller's) in the folder aPathBelowTemp below
  // the temporary folder ("//" read as "/"), which is created when missing
  // (one level only). <ext> is aFileExt's extension ("report.txt" and ".txt"
  // give .txt), or "." + aFileExt when it has none ("txt" gives .txt); an
  // empty aFileExt gives names without extension. Safe between threads and
  // processes: the exclusive creation gives each number to one caller. A
  // folder it creates is the user's alone (mode 0700). Raises
  // rtl::EFCreateError naming the file when a name can be neither created nor
  // found taken (a missing parent folder, no right), and naming the folder
  // when a level of aPathBelowTemp is a symbolic link, belongs to another user
  // or may be written by others: in a shared temporary folder another user
  // could have planted it to see or swap the files.
  static QString GetTempFile(const QString &aPathBelowTemp, const QString &aFileExt);
  // The per-machine storage folder /var/lib/<company> and the per-user one
  // <XDG data home>/<company>, named by GetModuleInfo(miCompanyName) or
  // DefaultCompanyName, cleansed by CleanseFileName, created when missing
  // (one level; a failure shows on first use). No trailing delimiter.
  static QString GetCommonPath();
  static QString GetUserStorePath();
  // The field InfoType of the version resource in the module file
  // (EarlyExaminer::GetModulePath()), under the first translation only; the
  // empty text when the field, the resource or the file is missing or
  // damaged. Never raises.
  static QString GetModuleInfo(TModuleInfo InfoType);

private:
  // GetModuleInfo(miCompanyName), or DefaultCompanyName when that is blank.
  static QString GetCompanyName();
};

// The helper class as a value: set to TResourceHelper at start and cleared at
// the end. Its operations are class (static) functions, reached as
// TResourceHelper::...; the reference tells whether the helper class is set
// up and which class it is.
using TResourceHelperClass = const std::type_info *;
extern TARNWICK_SUPPORT_EXPORT TResourceHelperClass ResourceHelperClass;
