// The check that a module's resources lie inside its file, on images made
// here: its walk of the resource directory reads each offset as one kind of
// entry only, as the system's resource functions would read it otherwise.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <string>

#include "PeImage.h"

namespace {

constexpr DWORD ResourcesRva = 0x1000;
constexpr DWORD ResourcesAt = 0x200;  // in the file
constexpr DWORD Directory = 0x80000000;

// One RCDATA resource named 1 and 2 (one language table for both names).
struct TResources {
  IMAGE_RESOURCE_DIRECTORY Root;
  IMAGE_RESOURCE_DIRECTORY_ENTRY Type;
  IMAGE_RESOURCE_DIRECTORY Names;
  IMAGE_RESOURCE_DIRECTORY_ENTRY Name[2];
  IMAGE_RESOURCE_DIRECTORY Languages;
  IMAGE_RESOURCE_DIRECTORY_ENTRY Language;
  IMAGE_RESOURCE_DATA_ENTRY Data;
  char Bytes[4];
};

constexpr DWORD At(size_t Offset) { return static_cast<DWORD>(Offset); }

TResources SoundResources() {
  TResources r{};
  r.Root.NumberOfIdEntries = 1;
  r.Type.Name = 10;
  r.Type.OffsetToData = Directory | At(offsetof(TResources, Names));
  r.Names.NumberOfIdEntries = 2;
  for (WORD i = 0; i < 2; ++i) {
    r.Name[i].Name = i + 1u;
    r.Name[i].OffsetToData = Directory | At(offsetof(TResources, Languages));
  }
  r.Languages.NumberOfIdEntries = 1;
  r.Language.OffsetToData = At(offsetof(TResources, Data));
  r.Data.OffsetToData = ResourcesRva + At(offsetof(TResources, Bytes));
  r.Data.Size = sizeof(r.Bytes);
  std::memcpy(r.Bytes, "TPF0", 4);
  return r;
}

// Writes a 32-bit image whose section ".rsrc" holds the resources.
void WriteImage(const TResources& Resources, TStream& Image) {
  std::string bytes(ResourcesAt, '\0');
  auto& dos = *reinterpret_cast<IMAGE_DOS_HEADER*>(bytes.data());
  dos.e_magic = IMAGE_DOS_SIGNATURE;
  dos.e_lfanew = sizeof(IMAGE_DOS_HEADER);
  auto& nt = *reinterpret_cast<IMAGE_NT_HEADERS32*>(bytes.data() + dos.e_lfanew);
  nt.Signature = IMAGE_NT_SIGNATURE;
  nt.FileHeader.Machine = IMAGE_FILE_MACHINE_I386;
  nt.FileHeader.NumberOfSections = 1;
  nt.FileHeader.SizeOfOptionalHeader = sizeof(IMAGE_OPTIONAL_HEADER32);
  nt.OptionalHeader.Magic = IMAGE_NT_OPTIONAL_HDR32_MAGIC;
  nt.OptionalHeader.NumberOfRvaAndSizes = IMAGE_NUMBEROF_DIRECTORY_ENTRIES;
  nt.OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_RESOURCE] = {ResourcesRva,
                                                                     sizeof(Resources)};
  IMAGE_SECTION_HEADER& section = *IMAGE_FIRST_SECTION(&nt);
  std::memcpy(section.Name, ".rsrc", 5);
  section.Misc.VirtualSize = section.SizeOfRawData = sizeof(Resources);
  section.VirtualAddress = ResourcesRva;
  section.PointerToRawData = ResourcesAt;
  bytes.append(reinterpret_cast<const char*>(&Resources), sizeof(Resources));
  Image.WriteBuffer(bytes.data(), static_cast<Int64>(bytes.size()));
}

}  // namespace

TEST(PeImage, AResourceDirectoryOffsetIsReadAsOneKindOfEntryOnly) {
  const struct {
    const char* Name;
    void (*Craft)(TResources&);
    bool Passes;
  } images[] = {
      {"sound, two names sharing one language table", nullptr, true},
      // Read as a language table, the name table's entries make the language
      // table a data entry, here of 2 GB.
      {"a name table entry leading back to its own table",
       [](TResources& R) {
         R.Name[1].OffsetToData = Directory | At(offsetof(TResources, Names));
         R.Languages.Characteristics = ResourcesRva;
         R.Languages.TimeDateStamp = 0x7FFFFFF0;
       },
       false},
      {"a name table entry pointing at its own data entry",
       [](TResources& R) {
         R.Name[1].OffsetToData = Directory | At(offsetof(TResources, Data));
       },
       false},
      {"a data entry pointing at a directory that reads as a sound data entry",
       [](TResources& R) {
         R.Language.OffsetToData = At(offsetof(TResources, Names));
         R.Names.Characteristics = ResourcesRva;
         R.Names.TimeDateStamp = 4;
       },
       false},
  };
  for (const auto& image : images) {
    SCOPED_TRACE(image.Name);
    TResources resources = SoundResources();
    if (image.Craft) image.Craft(resources);
    TMemoryStream file;
    WriteImage(resources, file);
    EXPECT_EQ(image.Passes, ResourcesInsideFile(file));
  }
}
