/*
 * Converts text between the ANSI code page and UTF-16 through replaceable procedure pointers,
 * loads resource strings, and chooses and checks a translation module. A resource string's
 * identifier is mapped to a string-table id through a text section of the program's own image,
 * then loaded through the 8-bit loader; text from the translation module that is empty or holds a
 * NUL is loaded again from the program. InitResourceModule picks a module file from a registry
 * override or the thread locale's abbreviation, refuses it unless its resource directory lies
 * inside the file, and only then loads it as a data file and installs it. Locale enumeration fills
 * a thread-local vector through a callback.
 */
#include "System.h"

#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string_view>
#include <unordered_map>

#include "PeImage.h"
#include "WinApi.h"

namespace {

// The first call measures and the second converts; a null pointer, a length of zero or less, or a
// failed measure yields an empty string. The input need not be terminated, since the length is
// passed on.
WideString DefaultAnsiToWide(const AnsiChar* p, Integer len) {
  if (!p || len <= 0) return {};
  int n = MultiByteToWideChar(CP_ACP, 0, p, len, nullptr, 0);
  WideString result(n > 0 ? n : 0, L'\0');
  if (n > 0) MultiByteToWideChar(CP_ACP, 0, p, len, result.data(), n);
  return result;
}

AnsiString DefaultWideToAnsi(const WideChar* p, Integer len) {
  if (!p || len <= 0) return {};
  int n = WideCharToMultiByte(CP_ACP, 0, p, len, nullptr, 0, nullptr, nullptr);
  AnsiString result(n > 0 ? n : 0, '\0');
  if (n > 0) WideCharToMultiByte(CP_ACP, 0, p, len, result.data(), n, nullptr, nullptr);
  return result;
}

// The build gives each program a section "QEV.DRC" whose UTF-16 lines
// "id=Unit_Name" name the string-table entry of every resource string.
std::wstring_view ModuleSection(HMODULE module, const char* name) {
  // Reads the headers of the image already mapped in memory, where a section's VirtualAddress is
  // its offset from the base. The name is compared over at most eight bytes, and strncmp stops at
  // the first NUL. VirtualSize is halved into a count of UTF-16 units, dropping an odd last byte.
  // An unmatched name yields an empty view.
  auto base = reinterpret_cast<const BYTE*>(module);
  auto dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  auto nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  const IMAGE_SECTION_HEADER* section = IMAGE_FIRST_SECTION(nt);
  for (WORD i = 0; i < nt->FileHeader.NumberOfSections; ++i, ++section) {
    if (strncmp(reinterpret_cast<const char*>(section->Name), name, IMAGE_SIZEOF_SHORT_NAME) == 0)
      return {reinterpret_cast<const WideChar*>(base + section->VirtualAddress),
              section->Misc.VirtualSize / sizeof(WideChar)};
  }
  return {};
}

std::unordered_map<std::string, Integer> ReadResStringIds() {
  std::unordered_map<std::string, Integer> ids;
  std::wstring_view text = ModuleSection(GetModuleHandleW(nullptr), "QEV.DRC");
  while (!text.empty()) {
    // A last line without CRLF gives npos: substr takes the rest and the whole view is consumed,
    // which ends the loop.
    size_t eol = text.find(L"\r\n");
    std::wstring_view line = text.substr(0, eol);
    text.remove_prefix(eol == std::wstring_view::npos ? text.size() : eol + 2);
    size_t eq = line.find(L'=');
    // Lines without '=' are skipped.
    if (eq == std::wstring_view::npos) continue;
    Integer id = 0;
    // Decimal digits only, with no check: "305" gives 3, then 30, then 305.
    for (WideChar c : line.substr(0, eq)) id = id * 10 + (c - L'0');
    // The key narrows each UTF-16 unit to a char; emplace keeps the first of duplicate keys.
    ids.emplace(std::string(line.begin() + eq + 1, line.end()), id);
  }
  return ids;
}

// The runtime's own loader is 8-bit: the text passes through the ANSI code page.
WideString LoadAnsiString(THandle module, Cardinal id) {
  char buffer[4097];
  // LoadStringA truncates to fit and returns the count without the terminator; a missing string
  // gives 0 and so an empty result.
  const int n = LoadStringA(static_cast<HMODULE>(module), id, buffer, sizeof(buffer));
  return AnsiToWide(buffer, n);
}

WideString DefaultLoadResString(const TResStringRec& rec) {
  Integer id = ResStringId(rec);
  // An identifier not in the section is served from the record's own text.
  if (id == 0) return rec.Text ? rec.Text : L"";
  return LoadProgramString(static_cast<Cardinal>(id), LoadAnsiString);
}

// The program's translation module; nullptr while it has none.
THandle ResourceHInstance = nullptr;

}  // namespace

TAnsiToWideProc AnsiToWideProc = DefaultAnsiToWide;
TWideToAnsiProc WideToAnsiProc = DefaultWideToAnsi;
TLoadResStringProc LoadResStringProc = DefaultLoadResString;

WideString AnsiToWide(const AnsiChar* p, Integer len) { return AnsiToWideProc(p, len); }
WideString AnsiToWide(const AnsiString& s) {
  return AnsiToWideProc(s.data(), static_cast<Integer>(s.size()));
}
AnsiString WideToAnsi(const WideChar* p, Integer len) { return WideToAnsiProc(p, len); }
AnsiString WideToAnsi(const WideString& s) {
  return WideToAnsiProc(s.data(), static_cast<Integer>(s.size()));
}

WideString LoadResString(const TResStringRec& rec) { return LoadResStringProc(rec); }

Integer ResStringId(const TResStringRec& rec) {
  // Built once, on first use; the static initialization is thread-safe by the language's rules.
  static const std::unordered_map<std::string, Integer> ids = ReadResStringIds();
  auto it = ids.find(rec.Ident);
  return it == ids.end() ? 0 : it->second;
}

// A null module stands for the program; only the program's lookups are redirected, and only once a
// translation module is set.
THandle FindResourceHInstance(THandle module) {
  THandle program = GetModuleHandleW(nullptr);
  if (!module) module = program;
  return module == program && ResourceHInstance ? ResourceHInstance : module;
}

void SetResourceHInstance(THandle resourceModule) { ResourceHInstance = resourceModule; }

// ------------------------------------ reading through the translation module

bool HoldsSoundResource(THandle module, const AnsiChar* name, const AnsiChar* type,
                        TResourceCheck check) {
  // Each step runs only when the one before succeeded, so any failure ends in false without
  // calling check.
  const auto handle = static_cast<HMODULE>(module);
  HRSRC info = FindResourceA(handle, name, type);
  HGLOBAL loaded = info ? LoadResource(handle, info) : nullptr;
  const void* data = loaded ? LockResource(loaded) : nullptr;
  return data && check(data, SizeofResource(handle, info));
}

THandle ProgramResourceModule(const AnsiChar* name, const AnsiChar* type, TResourceCheck check) {
  const THandle program = GetModuleHandleW(nullptr);
  const THandle module = FindResourceHInstance(program);
  // With no translation module, FindResourceHInstance returns the program itself, which needs no
  // check.
  if (module == program || HoldsSoundResource(module, name, type, check)) return module;
  OutputDebugStringW(L"ProgramResourceModule: read from the program, not sound in its module\n");
  return program;
}

bool IsSoundResourceText(const WideString& text) {
  return !text.empty() && text.find(L'\0') == WideString::npos;
}

WideString LoadProgramString(Cardinal id, TStringLoader load) {
  const THandle program = GetModuleHandleW(nullptr);
  const THandle module = FindResourceHInstance(program);
  WideString text = load(module, id);
  // At most two loads: the translation module's text is kept when it is sound, otherwise the
  // program's is loaded instead.
  return module == program || IsSoundResourceText(text) ? text : load(program, id);
}

// ------------------------------------------------------- the resource module

const TLocaleOverrideKey LocaleOverrideKeys[3] = {
    {HKEY_CURRENT_USER, L"Software\\Qev Platform\\Locales"},
    {HKEY_LOCAL_MACHINE, L"Software\\Qev Platform\\Locales"},
    {HKEY_CURRENT_USER, L"Software\\Qev Platform\\Runtime\\Locales"},
};

namespace {

bool IsWide(TApiRoad road) { return road == TApiRoad::Wide; }

// The registry's text values with a terminator the value may lack.
WideString ReadRegistryText(HKEY key, const WideChar* name, TApiRoad road) {
  // Converted once, outside the lambda; a null name queries the key's default value.
  const AnsiString ansiName = name ? WideToAnsi(name) : AnsiString();
  auto query = [&](BYTE* data, DWORD* size, DWORD* type) {
    return IsWide(road) ? RegQueryValueExW(key, name, nullptr, type, data, size)
                        : RegQueryValueExA(key, name ? ansiName.c_str() : nullptr, nullptr, type,
                                           data, size);
  };
  DWORD type = 0, size = 0;
  // The first query only sizes the value; any type but the two text types gives an empty result.
  if (query(nullptr, &size, &type) != ERROR_SUCCESS) return {};
  if (type != REG_SZ && type != REG_EXPAND_SZ) return {};
  // Two zero bytes beyond the reported size give a terminator even when the stored value lacks
  // one: a 6-byte value gets an 8-byte buffer.
  std::vector<BYTE> data(size + sizeof(WideChar), 0);
  size = static_cast<DWORD>(data.size());
  if (query(data.data(), &size, &type) != ERROR_SUCCESS) return {};
  if (!IsWide(road)) return AnsiToWide(reinterpret_cast<const AnsiChar*>(data.data()));
  return reinterpret_cast<const WideChar*>(data.data());
}

HKEY OpenRegistryKey(const TLocaleOverrideKey& entry, TApiRoad road) {
  HKEY key = nullptr;
  const auto root = static_cast<HKEY>(entry.Root);
  const LSTATUS status =
      IsWide(road) ? RegOpenKeyExW(root, entry.Path, 0, KEY_READ, &key)
                   : RegOpenKeyExA(root, WideToAnsi(entry.Path).c_str(), 0, KEY_READ, &key);
  return status == ERROR_SUCCESS ? key : nullptr;
}

WideString WithExtension(const WideString& fileName, const WideString& ext) {
  // A dot counts only after the last backslash or colon: "C:\\A.b\\prog" with "ENU" gives
  // "C:\\A.b\\prog.ENU", and "prog.exe" gives "prog.ENU".
  const size_t dot = fileName.find_last_of(L".\\:");
  const size_t stem = dot != WideString::npos && fileName[dot] == L'.' ? dot : fileName.size();
  return fileName.substr(0, stem) + L"." + ext;
}

HMODULE LoadDataFile(const WideString& fileName, TApiRoad road) {
  return IsWide(road)
             ? LoadLibraryExW(fileName.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE)
             : LoadLibraryExA(WideToAnsi(fileName).c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
}

// Missing files and directories are rejected before loading; the module is loaded only to test it
// and freed at once.
bool LoadsAsDataFile(const WideString& fileName, TApiRoad road) {
  const DWORD attributes = IsWide(road) ? GetFileAttributesW(fileName.c_str())
                                        : GetFileAttributesA(WideToAnsi(fileName).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) return false;
  HMODULE module = LoadDataFile(fileName, road);
  if (!module) return false;
  FreeLibrary(module);
  return true;
}

WideString LocaleAbbreviation(LCID locale, TApiRoad road) {
  if (IsWide(road)) {
    // Zeroed, so a failed call returns an empty string.
    WideChar buffer[16] = {};
    GetLocaleInfoW(locale, LOCALE_SABBREVLANGNAME, buffer, 16);
    return buffer;
  }
  AnsiChar buffer[16] = {};
  GetLocaleInfoA(locale, LOCALE_SABBREVLANGNAME, buffer, 16);
  return AnsiToWide(buffer);
}

// The locales of one enumeration, which has no parameter of its own.
thread_local std::vector<TSystemLocale>* EnumeratedLocales = nullptr;
thread_local TApiRoad EnumerationRoad = TApiRoad::Wide;

// The enumeration reports each locale as hexadecimal text.
Cardinal LocaleIdOf(const AnsiChar* text) { return std::strtoul(text, nullptr, 16); }
Cardinal LocaleIdOf(const WideChar* text) { return std::wcstoul(text, nullptr, 16); }

template <class Char>
BOOL CALLBACK AddSystemLocale(Char* localeText) {
  // EnumeratedLocales must point at a live vector, set by SystemLocales for the length of the
  // enumeration.
  const Cardinal id = LocaleIdOf(localeText);
  EnumeratedLocales->push_back({id, LocaleAbbreviation(id, EnumerationRoad)});
  return TRUE;
}

}  // namespace

WideString LocaleOverride(const WideString& programFile, TApiRoad road) {
  // The first key that opens decides, even when both its values are empty; in it the value named
  // after the program file wins over the default value.
  for (const TLocaleOverrideKey& entry : LocaleOverrideKeys) {
    HKEY key = OpenRegistryKey(entry, road);
    if (!key) continue;
    WideString value = ReadRegistryText(key, programFile.c_str(), road);
    if (value.empty()) value = ReadRegistryText(key, nullptr, road);
    RegCloseKey(key);
    return value;
  }
  return {};
}

// Candidates are tried in order: the override, the full abbreviation, then its first two letters,
// so "ENU" tries "prog.ENU" and then "prog.EN". The first file that loads as a data file wins;
// none gives an empty result.
WideString FindResourceModuleFile(const WideString& programFile, TApiRoad road) {
  const WideString override = LocaleOverride(programFile, road);
  const WideString language = LocaleAbbreviation(GetThreadLocale(), road);
  std::vector<WideString> candidates;
  if (!override.empty()) candidates.push_back(WithExtension(programFile, override));
  if (!language.empty()) {
    candidates.push_back(WithExtension(programFile, language));
    candidates.push_back(WithExtension(programFile, language.substr(0, 2)));
  }
  for (const WideString& candidate : candidates)
    if (LoadsAsDataFile(candidate, road)) return candidate;
  return {};
}

WideString ProgramLongFileName(TApiRoad road) {
  if (IsWide(road)) {
    WideChar name[MAX_PATH + 1] = {}, longName[MAX_PATH + 1] = {};
    GetModuleFileNameW(nullptr, name, MAX_PATH);
    const DWORD n = GetLongPathNameW(name, longName, MAX_PATH);
    // The long name is used only when it fits; otherwise the name as returned stays.
    return n > 0 && n < MAX_PATH ? longName : name;
  }
  AnsiChar name[MAX_PATH + 1] = {}, longName[MAX_PATH + 1] = {};
  GetModuleFileNameA(nullptr, name, MAX_PATH);
  const DWORD n = GetLongPathNameA(name, longName, MAX_PATH);
  return AnsiToWide(n > 0 && n < MAX_PATH ? longName : name);
}

namespace {
WideString RejectedModuleFile;
}  // namespace

void InitResourceModule() {
  // Cleared first, so a later call does not report an earlier refusal.
  RejectedModuleFile.clear();
  // Before the platform's identity is known: the high bit of the version
  // marks the Windows 95/98/Me family.
  const TApiRoad road = (GetVersion() & 0x80000000u) != 0 ? TApiRoad::Ansi : TApiRoad::Wide;
  const WideString fileName = FindResourceModuleFile(ProgramLongFileName(road), road);
  if (fileName.empty()) return;
  // The check reads the file before the loader maps it: the system's resource functions trust the
  // entries they find there.
  if (!ResourcesInsideFile(fileName, road)) {
    RejectedModuleFile = fileName;
    return;
  }
  // The module stays loaded for the rest of the program as its resource module.
  if (HMODULE module = LoadDataFile(fileName, road)) SetResourceHInstance(module);
}

WideString RejectedResourceModuleFile() { return RejectedModuleFile; }

std::vector<TSystemLocale> SystemLocales(TApiRoad road) {
  std::vector<TSystemLocale> locales;
  // Points the callback at this call's vector and clears the pointer after, so a nested
  // enumeration on the same thread would overwrite it.
  EnumeratedLocales = &locales;
  EnumerationRoad = road;
  if (IsWide(road))
    EnumSystemLocalesW(AddSystemLocale<WideChar>, LCID_SUPPORTED);
  else
    EnumSystemLocalesA(AddSystemLocale<AnsiChar>, LCID_SUPPORTED);
  EnumeratedLocales = nullptr;
  return locales;
}
