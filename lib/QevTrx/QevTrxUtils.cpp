#include "QevTrxUtils.h"

#include "PeImage.h"
#include "QevDialogs.h"
#include "QevJCLUtils.h"
#include "QevLXVerUtils.h"
#include "QevSysUtils.h"
#include "QevSystem.h"
#include "QevTrxResourceUtils.h"
#include "QevWindows.h"
#include "Scoped.h"

QEV_RESOURCESTRING(QevTrxUtils, SResourcesOutsideFile,
                   L"The resource data of %s lie outside the file.");

TQevTrxLangs* QevTrxLangs = nullptr;

namespace {

HMODULE ProgramInstance() { return GetModuleHandleW(nullptr); }

// The system error is raised on failure, so every owner this returns holds a loaded module.
TModuleOwner LoadDataFile(const WideString& FileName) {
  TModuleOwner module(Qev_LoadLibraryExW(FileName.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE));
  if (!module) RaiseLastOSError();
  return module;
}

bool IsHexDigit(WideChar C) {
  return (C >= L'0' && C <= L'9') || (C >= L'A' && C <= L'F') || (C >= L'a' && C <= L'f');
}

// "{01234567-89AB-CDEF-0123-456789ABCDEF}": braces, dashes and hexadecimal digits.
bool IsRegistryGuid(const WideString& Text) {
  // Thirty-six GUID characters plus two braces make 38. With "{" at index 0, the dashes fall at 9,
  // 14, 19 and 24, and the hex digits fill the rest up to "}" at 37.
  if (Text.size() != 38 || Text.front() != L'{' || Text.back() != L'}') return false;
  for (size_t i = 1; i < 37; ++i) {
    const bool dash = i == 9 || i == 14 || i == 19 || i == 24;
    if (dash ? Text[i] != L'-' : !IsHexDigit(Text[i])) return false;
  }
  return true;
}

// Neither the placeholder (its "X"s) nor what an interrupted copy left (zeros)
// is an id.
WideString GuidText(HMODULE Module, const WideChar* Name) {
  // A missing resource reads as empty text, which fails the length test and also yields an empty
  // id.
  WideString guid = ReadRcDataText(Module, Name);
  return IsRegistryGuid(guid) ? guid : WideString();
}

WideString GuidOfModule(HMODULE Module) {
  // The old resource name is read only when the new one is absent or not a well-formed GUID.
  WideString guid = GuidText(Module, QevTrxGuidName);
  return guid.empty() ? GuidText(Module, QevOldGuidName) : guid;
}

// The language is the low word of the file's version-information translation value.
Word FileLanguage(const WideString& FileName) { return LOWORD(GetFileTranslation(FileName)); }

WideString LocaleText(LCID Locale, LCTYPE Type) {
  // The buffer starts zeroed, so a failed locale query returns empty text rather than garbage.
  WideChar buffer[128] = {};
  if (UnicodeApiAvailable) {
    GetLocaleInfoW(Locale, Type, buffer, 128);
    return buffer;
  }
  char ansi[128] = {};
  GetLocaleInfoA(Locale, Type, ansi, 128);
  return AnsiToWide(ansi);
}

// The language id travels as the pointer value itself and is never dereferenced; LangID() casts it
// back.
TObject* LangObject(Word LangID) { return reinterpret_cast<TObject*>(static_cast<INT_PTR>(LangID)); }

}  // namespace

// ------------------------------------------------------- module identity

TModuleOwner LoadResourceDataFile(const WideString& FileName) {
  TModuleOwner module = LoadDataFile(FileName);
  // Checked while the file is loaded: a file mapped as a module cannot be cut
  // meanwhile.
  if (!ResourcesInsideFile(FileName, UnicodeApiRoad()))
    throw EQevGeneralError(SResourcesOutsideFile, {FileName});
  return module;
}

WideString GetTranslationGuid(const WideString& FileName) {
  // The data module is freed when the temporary owner ends with this statement, after the GUID has
  // been read.
  return GuidOfModule(LoadResourceDataFile(FileName).get());
}

bool SameTranslationGuid(const WideString& FileA, const WideString& FileB) {
  // Two files that both lack a GUID compare equal, since both give empty text.
  return GetTranslationGuid(FileA) == GetTranslationGuid(FileB);
}

bool IsTranslationPrepared(const WideString& FileName) {
  TModuleOwner module = LoadDataFile(FileName);
  // Unlike LoadResourceDataFile, a cut file gives false here rather than an exception; a file that
  // does not load still raises.
  if (!ResourcesInsideFile(FileName, UnicodeApiRoad())) return false;
  const bool hasMap = PeSectionExists(FileName, QevDrcName) || RcDataExists(module.get(), QevDrcName);
  return hasMap && !GuidOfModule(module.get()).empty();
}

void CheckTranslationPrepared(const WideString& FileName) {
  if (!IsTranslationPrepared(FileName))
    throw EQevInternalError(L"Internal Error: %s or %s resource not created.  (%s)",
                            {QevDrcName, QevTrxGuidName, FileName});
}

Word GetTranslationLanguage(const WideString& ProgramFile, const WideString& ModuleFile) {
  // A module named like "App.DEU" takes its language from ".DEU"; IndexOfAbbreviation drops the
  // leading dot.
  if (WideSameText(ProgramFile, ModuleFile)) return FileLanguage(ProgramFile);
  return QevTrxLangs ? QevTrxLangs->LangIDOfAbbreviation(WideExtractFileExt(ModuleFile)) : 0;
}

WideString TranslationFileForLanguage(const WideString& FileName, Word LangID) {
  if (FileLanguage(FileName) == LangID) return FileName;
  const WideString abbreviation = QevTrxLangs ? QevTrxLangs->AbbreviationOfLangID(LangID) : L"???";
  // For example, "C:\App\App.exe" and the id listed under "DEU" give "C:\App\App.DEU".
  return WideChangeFileExt(FileName, L"." + abbreviation);
}

void CheckLocaleSupport(Word LangID) {
  // The wide API shows any language's text, so only the 8-bit road needs the code-page check.
  if (UnicodeApiAvailable) return;
  const LCID locale = MakeLCID(LangID, 0);
  const Integer codePage = CodePageFromLocale(locale);
  // A code page of 0 (none known) or one equal to the ANSI code page leaves nothing to warn about.
  if (codePage == 0 || static_cast<UINT>(codePage) == GetACP()) return;
  WideShowMessage(WideFormat(
      L"The current System Locale does not support the display of %s characters.\r\n"
      L"The user interface may appear garbled.",
      {LocaleText(locale, LOCALE_SENGLANGUAGE)}));
}

// ------------------------------------------------------- resource module

HMODULE GetCurrentResourceModule() {
  return static_cast<HMODULE>(FindResourceHInstance(ProgramInstance()));
}

void SetResourceModule(HMODULE Module) {
  const HMODULE current = GetCurrentResourceModule();
  // Setting the module already in use returns early, so the module in use is never freed.
  if (Module == current) return;
  // The old module is freed before the new one is installed. The program's own instance is never
  // freed.
  if (current != ProgramInstance()) FreeLibrary(current);
  // The program's handle is stored as nullptr, which FindResourceHInstance reads as "the program
  // itself".
  SetResourceHInstance(Module == ProgramInstance() ? nullptr : Module);
}

WideString GetResourceModuleName() {
  const WideString programFile = ProgramLongFileName(UnicodeApiRoad());
  if (GetCurrentResourceModule() == ProgramInstance()) return programFile;
  const WideString moduleFile = FindResourceModuleFile(programFile, UnicodeApiRoad());
  if (moduleFile.empty())
    throw EQevInternalError(L"Internal Error: Can not determine resource module.");
  return moduleFile;
}

bool HoldsAllProgramResources(HMODULE Module) {
  const HMODULE program = ProgramInstance();
  TStringList forms;
  GetFormResourceNames(program, &forms);
  for (Integer i = 0; i < forms.GetCount(); ++i)
    if (!HoldsSoundResource(Module, forms.Get(i).c_str(), MAKEINTRESOURCEA(10), IsWholeFormStream))
      return false;
  TStringTableList tables;
  LoadStringTables(program, tables);
  for (const auto& block : tables)
    for (Integer i = 0; i < block->Count(); ++i)
      if (!block->Get(i).empty() &&
          !IsSoundResourceText(WideLoadString(Module, StringIdOf(block.get(), i))))
        return false;
  return true;
}

// ----------------------------------------------------------- TQevTrxLangs

TQevTrxLangs::TQevTrxLangs() : TQevTrxLangs(SystemLocales(UnicodeApiRoad())) {}

TQevTrxLangs::TQevTrxLangs(const std::vector<TSystemLocale>& Locales) {
  List_.SetSorted(true);
  // Because AddLanguage tests IndexOf first, dupError is not reached through it.
  List_.Duplicates = dupError;
  Fill(Locales);
}

bool TQevTrxLangs::AddLanguage(const WideString& Abbreviation, Word LangID) {
  if (List_.IndexOf(Abbreviation) >= 0) return false;
  List_.AddObject(Abbreviation, LangObject(LangID));
  return true;
}

void TQevTrxLangs::Fill(const std::vector<TSystemLocale>& Locales) {
  // Two-letter neutral entries, listed only for a language of which the
  // system knows a sublanguage besides the default one.
  TQevStringList neutral;
  for (const TSystemLocale& locale : Locales) {
    const Word id = LangIDFromLCID(locale.LocaleID);
    const Word primary = PrimaryLangID(id), sub = SubLangID(id);
    WideString abbreviation = locale.Abbreviation;
    // Systems list some abbreviations for several locales (Wine: "ZZZ"
    // for many default sublanguages): the first keeps it.
    if (List_.IndexOf(abbreviation) >= 0) {
      // A default sublanguage whose abbreviation is taken is dropped. Any other sublanguage is
      // prefixed with its id in two hex digits: sublanguage 2 listed as "ZZZ" becomes "02.ZZZ".
      if (sub == SUBLANG_DEFAULT) continue;
      abbreviation = WideFormat(L"%.2X.", {static_cast<Integer>(sub)}) + abbreviation;
    }
    if (!AddLanguage(abbreviation, id)) continue;
    // A neutral candidate is recorded only after its default-sublanguage entry was actually added;
    // it takes the first two letters and the primary language with sublanguage 0.
    if (sub == SUBLANG_DEFAULT)
      neutral.AddObject(locale.Abbreviation.substr(0, 2), LangObject(MakeLangID(primary, 0)));
  }
  // The second pass lists a neutral entry only when a non-default sublanguage of that primary
  // language exists. Deleting the candidate afterwards adds it at most once.
  for (const TSystemLocale& locale : Locales) {
    const Word id = LangIDFromLCID(locale.LocaleID);
    if (SubLangID(id) == SUBLANG_DEFAULT) continue;
    const Integer index = neutral.IndexOfObject(LangObject(MakeLangID(PrimaryLangID(id), 0)));
    if (index < 0) continue;
    AddLanguage(neutral.Get(index), StringIdOf(&neutral, index));
    neutral.Delete(index);
  }
  // Each item becomes "ABBREVIATION|Name"; neutral entries (sublanguage 0) take the English
  // language name, others the locale's own. Sorting is off while items are rewritten and back on
  // afterwards.
  List_.SetSorted(false);
  for (Integer i = 0; i < List_.Count(); ++i) {
    const Word id = LangID(i);
    const LCTYPE nameType = SubLangID(id) == 0 ? LOCALE_SENGLANGUAGE : LOCALE_SLANGUAGE;
    List_.Put(i, List_.Get(i) + L"|" + LocaleText(MakeLCID(id, 0), nameType));
  }
  List_.SetSorted(true);
}

WideString TQevTrxLangs::Abbreviation(Integer Index) const {
  const WideString item = List_.Get(Index);
  // Text before the first "|"; an item without one is returned whole.
  return item.substr(0, item.find(L'|'));
}

Word TQevTrxLangs::LangID(Integer Index) const {
  return static_cast<Word>(reinterpret_cast<INT_PTR>(List_.GetObject(Index)));
}

Integer TQevTrxLangs::IndexOfAbbreviation(WideString Abbreviation) const {
  if (!Abbreviation.empty() && Abbreviation[0] == L'.') Abbreviation.erase(0, 1);
  Integer index = 0;
  // Find leaves index where the key would be placed, possibly at Count. The following check
  // confirms that the item there has this abbreviation.
  List_.Find(Abbreviation + L"|", index);
  if (index >= List_.Count() || !WideSameText(this->Abbreviation(index), Abbreviation)) return -1;
  return index;
}

Integer TQevTrxLangs::IndexOfLangID(Word LangID) const {
  return List_.IndexOfObject(LangObject(LangID));
}

WideString TQevTrxLangs::AbbreviationOfLangID(Word LangID) const {
  const Integer index = IndexOfLangID(LangID);
  // The list is searched by object, so the first item carrying the id wins.
  return index < 0 ? WideString(L"???") : Abbreviation(index);
}

Word TQevTrxLangs::LangIDOfAbbreviation(const WideString& Abbreviation) const {
  const Integer index = IndexOfAbbreviation(Abbreviation);
  return index < 0 ? 0 : LangID(index);
}

// --------------------------------------------------------------------- unit

void Initialization_QevTrxUtils() { QevTrxLangs = new TQevTrxLangs(); }

void Finalization_QevTrxUtils() {
  delete QevTrxLangs;
  QevTrxLangs = nullptr;
}
