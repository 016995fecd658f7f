// The layer's replacements of the runtime's conversions, resource-string
// loader and wide formatting.
#include <gtest/gtest.h>

#include "QevSysUtils.h"
#include "QevSystem.h"
#include "TestSupport.h"

namespace {

// A resource string whose text is not in code page 1252.
QEV_RESOURCESTRING(QevRtlPatchesTest, SNonAnsiText, L"\x0436\x4E2D text");

// Replacements for the life of the object.
class TPatched {
 public:
  // Installs on construction and removes every patch on destruction, so no patch outlives a test.
  // Copying is deleted so removal runs only once.
  explicit TPatched(Integer flags) { InstallRtlPatches(flags); }
  ~TPatched() { RemoveAllRtlPatches(); }
  TPatched(const TPatched&) = delete;
  TPatched& operator=(const TPatched&) = delete;
};

// ConversionCodePage for the life of the object.
class TCodePage {
 public:
  // Saved_ is initialised from the current value before this body runs, so the destructor restores
  // the code page that was in force before.
  explicit TCodePage(Integer codePage) { ConversionCodePage = codePage; }
  ~TCodePage() { ConversionCodePage = Saved_; }
  TCodePage(const TCodePage&) = delete;
  TCodePage& operator=(const TCodePage&) = delete;

 private:
  Integer Saved_ = ConversionCodePage;
};

// Returns fixed text whatever it is given. The test only compares its address.
WideString TestAnsiToWide(const AnsiChar*, Integer) { return L"test"; }

// Cycles through 0x20 to 0xFF. For example, i = 223 gives 0xFF, and i = 224 wraps back to 0x20.
AnsiString Bytes(std::size_t count) {
  AnsiString s;
  for (std::size_t i = 0; i < count; ++i) s += static_cast<char>(0x20 + i % 0xE0);
  return s;
}

// The system's own CP_ACP conversion, used as the reference. The result is cut to the count of
// characters actually written.
WideString SystemAnsiToWide(const AnsiString& s) {
  WideString result(s.size(), L'\0');
  result.resize(static_cast<std::size_t>(MultiByteToWideChar(
      CP_ACP, 0, s.data(), static_cast<int>(s.size()), result.data(), static_cast<int>(s.size()))));
  return result;
}

const WideString NonAnsi = L"\x0436\x4E2D";

}  // namespace

TEST(RtlPatches, InstallOnceRemoveToWhatWasThere) {
  const TAnsiToWideProc runtimeAnsiToWide = AnsiToWideProc;
  AnsiToWideProc = TestAnsiToWide;  // whatever stood there comes back
  const TAnsiToWideProc a2w = AnsiToWideProc;
  const TWideToAnsiProc w2a = WideToAnsiProc;
  const TLoadResStringProc load = LoadResStringProc;
  const TWideFmtStrProc fmt = WideFmtStrProc;
  const Integer codePage = ConversionCodePage;
  // The code page must differ from CP_ACP, so the switch made by flag 15 shows.
  ASSERT_NE(CP_ACP, codePage);

  // This flag swaps the conversions and the loader, but not the formatting or the code page.
  InstallRtlPatches(rtlConversionsAndResStrings);
  EXPECT_NE(a2w, AnsiToWideProc);
  EXPECT_NE(w2a, WideToAnsiProc);
  EXPECT_NE(load, LoadResStringProc);
  EXPECT_EQ(fmt, WideFmtStrProc);
  EXPECT_EQ(codePage, ConversionCodePage);
  const TAnsiToWideProc patched = AnsiToWideProc;

  InstallRtlPatches(15);
  // Installing twice keeps the same replacements instead of stacking them.
  InstallRtlPatches(15);
  EXPECT_EQ(patched, AnsiToWideProc);
  EXPECT_NE(fmt, WideFmtStrProc);
  EXPECT_EQ(CP_ACP, ConversionCodePage);

  RemoveAllRtlPatches();
  // Removing twice does no harm. Every pointer, including TestAnsiToWide, comes back as it was.
  RemoveAllRtlPatches();
  EXPECT_EQ(a2w, AnsiToWideProc);
  EXPECT_EQ(w2a, WideToAnsiProc);
  EXPECT_EQ(load, LoadResStringProc);
  EXPECT_EQ(fmt, WideFmtStrProc);
  EXPECT_EQ(codePage, ConversionCodePage);

  // These flags leave the loader alone but set the code page to CP_ACP.
  InstallRtlPatches(rtlConversionsInAnsiCodePage | rtlConcatenation);
  EXPECT_EQ(load, LoadResStringProc);
  EXPECT_EQ(CP_ACP, ConversionCodePage);
  RemoveAllRtlPatches();
  EXPECT_EQ(a2w, AnsiToWideProc);
  AnsiToWideProc = runtimeAnsiToWide;
}

TEST(RtlPatches, ResourceStringsArriveWhole) {
  EXPECT_EQ(L"?? text", LoadResString(SNonAnsiText));  // squeezed through 1252
  EXPECT_EQ(L"\x0436\x4E2D text", WideLoadResString(SNonAnsiText));
  {
    TPatched patched(15);
    // The patched loader returns the resource text whole.
    EXPECT_EQ(L"\x0436\x4E2D text", LoadResString(SNonAnsiText));
    const TResStringRec unknown = {"QevRtlPatchesTest_SUnknown", L"built in \x0436"};
    // An identifier with no resource falls back to the text built into the record.
    EXPECT_EQ(L"built in \x0436", LoadResString(unknown));
  }
  EXPECT_EQ(L"?? text", LoadResString(SNonAnsiText));
}

TEST(RtlPatches, ResourceModule) {
  const THandle program = GetModuleHandleW(nullptr);
  const THandle other = GetModuleHandleW(L"kernel32.dll");
  EXPECT_EQ(program, FindResourceHInstance(nullptr));
  SetResourceHInstance(other);  // a translation module without the string
  // Once a module is set, it is returned whichever module is asked for.
  EXPECT_EQ(other, FindResourceHInstance(program));
  EXPECT_EQ(other, FindResourceHInstance(other));
  // WideLoadResString falls back to the program's own string when the set module lacks it.
  EXPECT_EQ(L"\x0436\x4E2D text", WideLoadResString(SNonAnsiText)) << "the program's own";
  SetResourceHInstance(nullptr);
  // A null module resets the lookup to the program itself.
  EXPECT_EQ(program, FindResourceHInstance(program));
  EXPECT_EQ(L"\x0436\x4E2D text", WideLoadResString(SNonAnsiText));
}

TEST(RtlPatches, ConversionsAreExact) {
  TPatched patched(rtlConversionsInAnsiCodePage);
  for (std::size_t length : {1, 2045, 2046, 5000}) {
    const AnsiString s = Bytes(length);
    // Each length must match the system's conversion and must survive a round trip unchanged.
    EXPECT_EQ(SystemAnsiToWide(s), AnsiToWide(s)) << length;
    EXPECT_EQ(s, WideToAnsi(AnsiToWide(s))) << length;
  }
  // A null pointer gives an empty result whatever length is passed.
  EXPECT_EQ(L"", AnsiToWide(nullptr, 3));
  EXPECT_EQ("", WideToAnsi(L"abc", 0));
  // Each character missing from the code page becomes one question mark.
  EXPECT_EQ("??", WideToAnsi(NonAnsi));

  TCodePage utf8(CP_UTF8);  // a text longer in bytes than twice its characters
  const WideString wide(3000, L'\x4E2D');
  // 3000 CJK characters take 9000 bytes in UTF-8.
  EXPECT_EQ(WideStringToUTF8(wide), WideToAnsi(wide));
  EXPECT_EQ(wide, AnsiToWide(WideStringToUTF8(wide)));
}

TEST(RtlPatches, ShortStringsKeepWholeCharacters) {
  using namespace std::string_literals;
  // The first byte holds the length. A limit of -1 leaves only that length byte, 0.
  EXPECT_EQ("\x03" "abc", WideToShortString(L"abc", 255));
  EXPECT_EQ("\x02" "ab", WideToShortString(L"abc", 2));
  EXPECT_EQ("\0"s, WideToShortString(L"abc", -1));
  // At most 255 characters fit, so 300 give 256 bytes with length byte 0xFF.
  const AnsiString longest = WideToShortString(WideString(300, L'x'), 1000);
  EXPECT_EQ(256u, longest.size());
  EXPECT_EQ('\xFF', longest[0]);
  {
    TCodePage shiftJis(932);
    // The CJK character takes two bytes here. With room for 2, only "a" fits and no half character
    // is kept.
    EXPECT_EQ("\x01" "a", WideToShortString(L"a\x4E2D", 2));
    EXPECT_EQ("\x03" "a\x92\x86", WideToShortString(L"a\x4E2D", 3));
  }
  TCodePage utf8(CP_UTF8);
  // The surrogate pair takes four UTF-8 bytes. 2 + 4 exceeds 5, so the pair is dropped whole.
  EXPECT_EQ("\x02" "ab", WideToShortString(L"ab\xD83D\xDE00", 5));
  EXPECT_EQ("\x06" "ab\xF0\x9F\x98\x80", WideToShortString(L"ab\xD83D\xDE00", 6));
}

TEST(RtlPatches, WideFormatFormatsFloatsAsTheAnsiFormat) {
  TPatched patched(15);
  const WideString text = NonAnsi;
  EXPECT_EQ(text + L" 1.50", WideFormat(L"%s %.2f", {text, 1.5}));

  TFormatSettings settings = FormatSettings;
  settings.DecimalSeparator = ',';
  EXPECT_EQ(text + L" 1,50", QevWideFmtStr(L"%s %.2f", {text, 1.5}, &settings));
  settings.CurrencyString = "%";  // text that the runtime's engine would read as a specifier
  // With CurrencyString "%", %m gives "%1,50", and that percent sign is not read as a new
  // specifier.
  EXPECT_EQ(L"%1,50 " + text, QevWideFmtStr(L"%m %s", {1.5, text}, &settings));

  const AnsiChar saved = FormatSettings.DecimalSeparator;
  FormatSettings.DecimalSeparator = ',';
  const WideString result = WideFormat(L"%.2e|%s|%g", {1250.0, text, 0.5});
  FormatSettings.DecimalSeparator = saved;
  // %.2e keeps two digits, so 1250 gives "1,3E+003". Both float specifiers use the global comma.
  EXPECT_EQ(L"1,3E+003|" + text + L"|0,5", result);

  // Arguments are taken where the runtime takes them.
  EXPECT_EQ(L"B A B", WideFormat(L"%1:s %0:s %s", {L"A", L"B"}));
  // Each * takes the next argument: width 4 for 42, then width 4 and precision 1 for 2.5.
  EXPECT_EQ(L"  42|x| 2.5", WideFormat(L"%*d|%s|%*.*f", {4, 42, L"x", 4, 1, 2.5}));
}

TEST(RtlPatches, LongFormatsAndBuffers) {
  const WideString format = WideString(4990, L'x') + L" %s %.1f %d";
  const WideString longArgument(9000, L'\x0436');
  // Computed before the patches, with the runtime's own formatting.
  const WideString expected = WideFormat(format, {longArgument, 0.25, 7});
  TPatched patched(15);
  // %.1f rounds 0.25 to "0.3".
  EXPECT_EQ(WideString(4990, L'x') + L" " + longArgument + L" 0.3 7",
            WideFormat(format, {longArgument, 0.25, 7}));
  EXPECT_EQ(expected, WideFormat(format, {longArgument, 0.25, 7}));

  WideChar buffer[8] = {};
  const WideString ab = L"ab";
  // A format length of 7 covers only "%s=%.1f", so "zzz" is ignored. The return is the 6
  // characters "ab=2.3".
  EXPECT_EQ(6u, QevWideFormatBuf(buffer, 8, L"%s=%.1fzzz", 7, {ab, 2.25}));
  EXPECT_EQ(WideString(L"ab=2.3"), WideString(buffer, 6));
  // With room for only 3 characters, the output is cut to 3.
  EXPECT_EQ(3u, QevWideFormatBuf(buffer, 3, L"%s=%.1f", 7, {ab, 2.25}));
}

TEST(RtlPatches, InvalidSpecifiersRaiseTheLayersError) {
  // Without the patches, the runtime raises its own EConvertError.
  EXPECT_THROW(WideFormat(L"ab %5", {1}), EConvertError);
  TPatched patched(rtlWideFormat);
  ExpectRaises<EQevGeneralError>([] { WideFormat(L"ab %5", {1}); },
                                 L"Invalid Format Specifier: %0:5");
  const WideString x = L"x";
  // Float specifiers are formatted at once. The others gain explicit indexes, as %s becomes %0:s,
  // and "%%" stays.
  EXPECT_EQ(L"%0:s|1.50|%%", PreformatFloatSpecifiers(L"%s|%.2f|%%", {x, 1.5}));
}
