// Reading components from form streams and form resources.
#include <algorithm>
#include <memory>

#include "Classes.h"
#include "Scoped.h"
#include "WinApi.h"

namespace {

// Stack of loaded-component lists, one per open BeginGlobalLoading. ReadRootComponent adds to the
// top list while one is open, so components read from several resources can all get Loaded at one
// time. The function-local static is built on first use.
std::vector<std::unique_ptr<std::vector<TComponent*>>>& GlobalLoadedLists() {
  static std::vector<std::unique_ptr<std::vector<TComponent*>>> lists;
  return lists;
}

// Lookup callbacks that FindGlobalComponent tries in the order they were registered. Registering
// the same callback twice adds a second entry.
std::vector<TFindGlobalComponent>& FindGlobalProcs() {
  static std::vector<TFindGlobalComponent> procs;
  return procs;
}

// Copies each UTF-16 code unit into the WideString, one element per unit.
WideString Widen(const std::u16string& s) { return WideString(s.begin(), s.end()); }

// Name used in error messages: the component's Name when the instance is a component with a
// non-empty name, otherwise its class name, so an unnamed component or a plain persistent object
// is still identified.
AnsiString NameOf(TPersistent* Instance) {
  auto* component = dynamic_cast<TComponent*>(Instance);
  return component && !component->Name().empty() ? component->Name()
                                                  : AnsiString(Instance->ClassName());
}

}  // namespace

// Caps each read at 2^30 bytes so the count fits the stream's Integer parameter. A zero or
// negative result from the stream is reported as 0 bytes.
std::size_t TStreamFormSource::ReadSome(void* Buffer, std::size_t Count) {
  constexpr std::size_t MaxPiece = 1 << 30;
  Integer n = Stream_->Read(Buffer, static_cast<Integer>(std::min(Count, MaxPiece)));
  return n > 0 ? static_cast<std::size_t>(n) : 0;
}

// ------------------------------------------------------------------- values

TReader::TReader(TStream* Stream) : TFiler(Stream), Source_(Stream), Values_(Source_) {}

// When the value reader has looked one byte ahead without consuming it, the stream is stepped back
// one byte so its position ends right after the last value actually read. A destructor must not
// throw, so a failing Seek is only traced.
TReader::~TReader() {
  if (!Values_.HasPeeked()) return;
  try {
    Stream_->Seek(-1, soCurrent);
  } catch (...) {
    TraceDroppedException(L"TReader: giving back the peeked value");
  }
}

void TReader::PropValueError() { throw EReadError(SInvalidPropertyValue); }

void TReader::PropertyError(const AnsiString& Name) {
  // The value is skipped before throwing, so the stream stands past the property that could not be
  // stored.
  SkipValue();
  throw EReadError(SUnknownProperty, {Name});
}

TValueType TReader::ReadValue() { return Values_.ReadValue(); }
TValueType TReader::NextValue() { return Values_.NextValue(); }
void TReader::CheckValue(TValueType Value) { Values_.CheckValue(Value); }
bool TReader::EndOfList() { return Values_.EndOfList(); }
void TReader::ReadListBegin() { Values_.ReadListBegin(); }
void TReader::ReadListEnd() { Values_.ReadListEnd(); }
void TReader::ReadSignature() { Values_.ReadSignature(); }
void TReader::ReadPrefix(TFilerFlags& Flags, Integer& AChildPos) { Values_.ReadPrefix(Flags, AChildPos); }
Integer TReader::ReadInteger() { return Values_.ReadInteger(); }
Int64 TReader::ReadInt64() { return Values_.ReadInt64(); }
bool TReader::ReadBoolean() { return Values_.ReadBoolean(); }
Extended TReader::ReadFloat() { return Values_.ReadFloat(); }
float TReader::ReadSingle() { return Values_.ReadSingle(); }
// The value reader returns the scaled integer form, which FromScaled turns back into a Currency.
Currency TReader::ReadCurrency() { return Currency::FromScaled(Values_.ReadCurrency()); }
TDateTime TReader::ReadDate() { return Values_.ReadDate(); }
AnsiString TReader::ReadStr() { return Values_.ReadStr(); }
AnsiString TReader::ReadIdent() { return Values_.ReadIdent(); }
void TReader::SkipValue() { Values_.SkipValue(); }

void TReader::Read(void* Buffer, Integer Count) {
  // A zero or negative count reads nothing.
  if (Count > 0) Values_.Read(Buffer, static_cast<std::size_t>(Count));
}

AnsiString TReader::ReadString() {
  TFormString s = Values_.ReadString();
  // A string stored as UTF-16 is converted to ANSI and a narrow one is returned as is.
  // ReadWideString below does the reverse conversion.
  return s.Wide ? WideToAnsi(Widen(s.WideText)) : s.Narrow;
}

WideString TReader::ReadWideString() {
  TFormString s = Values_.ReadString();
  return s.Wide ? Widen(s.WideText) : AnsiToWide(s.Narrow);
}

AnsiChar TReader::ReadChar() {
  AnsiString s = ReadString();
  // The stream stores a character as a string, which must hold exactly one character.
  if (s.size() != 1) PropValueError();
  return s[0];
}

WideChar TReader::ReadWideChar() {
  WideString s = ReadWideString();
  if (s.size() != 1) PropValueError();
  return s[0];
}

void TReader::DefineProperty(const AnsiString& Name, TReaderProc ReadData, TWriterProc, bool) {
  // Reached through the instance's DefineProperties. Only the handler whose name matches the
  // pending PropName_ (case-insensitively) reads. Clearing PropName_ tells ReadProperty that the
  // value was consumed. The writer arguments are unused when reading.
  if (!ReadData || !SameText(Name, PropName_)) return;
  ReadData(this);
  PropName_.clear();
}

void TReader::DefineBinaryProperty(const AnsiString& Name, TStreamProc ReadData, TStreamProc, bool) {
  if (!ReadData || !SameText(Name, PropName_)) return;
  // The whole binary value is read into memory, then copied into a memory stream rewound to 0, so
  // the handler reads it from its first byte.
  std::string data = Values_.ReadBinary();
  TMemoryStream stream;
  stream.WriteBuffer(data.data(), static_cast<Int64>(data.size()));
  stream.SetPosition(0);
  ReadData(&stream);
  PropName_.clear();
}

// --------------------------------------------------------------- properties

// A path like Font.Name walks object-valued properties; a name the class does
// not publish goes to its DefineProperties.
void TReader::ReadProperty(TPersistent* AInstance) {
  // The path is split at dots. For "Font.Name", the first pass sets PropName_ to "Font", finds
  // that class-typed property and moves instance to the font object. The second pass sets
  // PropName_ to "Name", finds no dot and stops, leaving the last part for the lookup below.
  AnsiString path = ReadStr();
  try {
    TPersistent* instance = AInstance;
    for (std::size_t start = 0;;) {
      std::size_t dot = path.find('.', start);
      PropName_ = path.substr(start, dot == AnsiString::npos ? AnsiString::npos : dot - start);
      if (dot == AnsiString::npos) break;
      const TPropInfo* info = GetPropInfo(instance, PropName_, {tkClass});
      auto* next = info ? dynamic_cast<TPersistent*>(GetObjectProp(instance, info)) : nullptr;
      // A middle part that is not an object-valued property, or whose value is nil or not
      // persistent, ends the read with an unknown-property error.
      if (!next) PropertyError(PropName_);
      instance = next;
      start = dot + 1;
    }
    if (const TPropInfo* info = GetPropInfo(instance, PropName_)) {
      // Current_ holds the instance, the property, the outer instance's name and the full path.
      // ReadPropValue copies it when the value turns out to be a component reference.
      Current_ = TFixup{instance, info, AnsiString(), NameOf(AInstance), path};
      ReadPropValue(instance, info);
    } else {
      // DefineProperties gives each DefineProperty and DefineBinaryProperty handler a chance to
      // read the value. If none matched, PropName_ is still set and the property counts as
      // unknown.
      instance->DefineProperties(this);
      if (!PropName_.empty()) PropertyError(PropName_);
    }
  } catch (const Exception& e) {
    // Any failure is raised again with "Name.path" and the inner message, so the error names the
    // property that failed.
    throw EReadError(SPropertyException, {NameOf(AInstance), ".", path, e.Message});
  }
}

void TReader::ReadPropValue(TPersistent* Instance, const TPropInfo* PropInfo) {
  PTypeInfo type = PropInfo->PropType;
  switch (type->Kind) {
    case tkInteger:
      // An integer property may be stored as an identifier when its type has a registered
      // identifier-to-integer mapping, such as the cursor names registered for TCursor.
      if (NextValue() == vaIdent) {
        TIdentToInt identToInt = FindIdentToInt(type);
        Integer value;
        if (!identToInt || !identToInt(ReadIdent(), value)) PropValueError();
        SetOrdProp(Instance, PropInfo, value);
      } else {
        SetOrdProp(Instance, PropInfo, ReadInt64());
      }
      break;
    // Casting through unsigned char keeps characters above 127 from becoming negative ordinals.
    case tkChar: SetOrdProp(Instance, PropInfo, static_cast<unsigned char>(ReadChar())); break;
    case tkWChar: SetOrdProp(Instance, PropInfo, static_cast<Word>(ReadWideChar())); break;
    case tkEnumeration: {
      Integer value = GetEnumValue(type, ReadIdent());
      // GetEnumValue returns a negative value for a name the enumeration does not have.
      if (value < 0) PropValueError();
      SetOrdProp(Instance, PropInfo, value);
      break;
    }
    case tkSet: SetOrdProp(Instance, PropInfo, ReadSet(type)); break;
    case tkInt64: SetOrdProp(Instance, PropInfo, ReadInt64()); break;
    case tkFloat: SetFloatProp(Instance, PropInfo, ReadFloat()); break;
    case tkString:
    case tkLString: SetStrProp(Instance, PropInfo, ReadString()); break;
    case tkWString: SetWideStrProp(Instance, PropInfo, ReadWideString()); break;
    case tkMethod: ReadMethod(Instance, PropInfo); break;
    case tkClass:
      switch (NextValue()) {
        case vaNil:
          ReadValue();
          SetObjectProp(Instance, PropInfo, nullptr);
          break;
        case vaCollection: {
          ReadValue();
          auto* collection = dynamic_cast<TCollection*>(GetObjectProp(Instance, PropInfo));
          if (!collection) PropValueError();
          ReadCollection(collection);
          break;
        }
        default: {
          // A component reference is queued while ReadData has a fixup list open. It is then
          // resolved after the whole tree is read, so it may name a component that appears later
          // in the stream. Outside ReadData it is resolved at once.
          TFixup fixup = Current_;
          fixup.Reference = ReadIdent();
          if (Fixups_)
            Fixups_->push_back(fixup);
          else
            Resolve(fixup);
        }
      }
      break;
    default:
      PropValueError();
  }
}

Int64 TReader::ReadSet(PTypeInfo SetType) {
  // The set's element names follow, ended by an empty string. Each name sets the bit of its
  // ordinal: names with ordinals 0 and 3 give 1 + 8 = 9. Ordinals above 31 are rejected.
  CheckValue(vaSet);
  Int64 bits = 0;
  for (AnsiString name = ReadStr(); !name.empty(); name = ReadStr()) {
    Integer value = GetEnumValue(SetType->CompType, name);
    if (value < 0 || value > 31) PropValueError();
    bits |= Int64(1) << value;
  }
  return bits;
}

// Handlers are published methods of the root, of the event's signature.
void TReader::ReadMethod(TPersistent* Instance, const TPropInfo* PropInfo) {
  // A nil value clears the handler. A name is looked up in the root's class method table, must
  // have exactly the event's signature, and is bound with the root as its object. Without a root,
  // any named handler is an error.
  if (NextValue() == vaNil) {
    ReadValue();
    SetMethodProp(Instance, PropInfo, TMethod{});
    return;
  }
  AnsiString name = ReadIdent();
  const TMethodEntry* method = Root_ ? Root_->ClassType()->MethodAddress(name) : nullptr;
  if (!method || method->Signature != PropInfo->PropType->Signature) PropValueError();
  SetMethodProp(Instance, PropInfo, TMethod{method->Code, static_cast<TObject*>(Root_)});
}

void TReader::ReadCollection(TCollection* Collection) {
  WithUpdate(Collection, [&] {
    // Existing items are cleared only when the stream has at least one item, so an empty list
    // leaves the collection as it was.
    if (!EndOfList()) Collection->Clear();
    while (!EndOfList()) {
      TValueType type = NextValue();
      // An optional integer stored before an item is read and discarded.
      if (type == vaInt8 || type == vaInt16 || type == vaInt32) ReadInteger();
      TCollectionItem* item = Collection->Add();
      ReadListBegin();
      while (!EndOfList()) ReadProperty(item);
      ReadListEnd();
    }
    // Closes the list of items itself.
    ReadListEnd();
  });
}

// "Name" among the root's components, "Owner" for the root itself, or a path
// "Form2.Button1" whose first part may be a global component.
TComponent* TReader::FindReference(const AnsiString& Reference) const {
  // "Owner" is matched case-insensitively.
  if (SameText(Reference, "Owner")) return Root_;
  TComponent* c = nullptr;
  // Example "Form2.Button1": "Form2" is looked up among the root's components, then through
  // FindGlobalComponent. "Button1" is then looked up among Form2's components. Only the first part
  // can fall back to a global component, and any part that is not found gives nullptr.
  for (std::size_t start = 0; start != AnsiString::npos;) {
    std::size_t dot = Reference.find('.', start);
    AnsiString part = Reference.substr(start, dot == AnsiString::npos ? AnsiString::npos : dot - start);
    start = dot == AnsiString::npos ? dot : dot + 1;
    if (c)
      c = c->FindComponent(part);
    else if (!(c = Root_ ? Root_->FindComponent(part) : nullptr))
      c = FindGlobalComponent(part);
    if (!c) return nullptr;
  }
  return c;
}

void TReader::Resolve(const TFixup& Fixup) {
  try {
    // A name that cannot be found becomes a property value error, reported with the path kept in
    // the fixup.
    TComponent* target = FindReference(Fixup.Reference);
    if (!target) PropValueError();
    SetObjectProp(Fixup.Instance, Fixup.PropInfo, target);
  } catch (const Exception& e) {
    throw EReadError(SPropertyException, {Fixup.Name, ".", Fixup.Path, e.Message});
  }
}

// --------------------------------------------------------------- components

void TReader::ReadData(TComponent* Instance) {
  // Only the outermost call owns the fixup list. Nested calls for child components add to it.
  // TRestore puts Fixups_ back when the function leaves, even by an exception, and the queued
  // references are resolved after the whole tree has been read.
  if (Fixups_) return ReadDataInner(Instance);
  std::vector<TFixup> fixups;
  TRestore<std::vector<TFixup>*> restore(Fixups_);
  Fixups_ = &fixups;
  ReadDataInner(Instance);
  for (const TFixup& f : fixups) Resolve(f);
}

void TReader::ReadDataInner(TComponent* Instance) {
  while (!EndOfList()) ReadProperty(Instance);
  ReadListEnd();
  // Children are created under the parent and owner this instance chooses for them, falling back
  // to the root as owner. Both values are restored when the function leaves.
  TRestore<TComponent*> parent(Parent_), owner(Owner_);
  Parent_ = Instance->GetChildParent();
  Owner_ = Instance->GetChildOwner();
  if (!Owner_) Owner_ = Root_;
  while (!EndOfList()) ReadComponent(nullptr);
  ReadListEnd();
}

TComponent* TReader::CreateChild(const AnsiString& ClassName, TFilerFlags Flags) {
  const TClass* cls = GetClass(ClassName);
  // The class must be registered, derive from TComponent and have a factory. The new component is
  // created with the current Owner_.
  if (!cls || !cls->InheritsFrom(TComponent::StaticClass()) || !cls->Factory())
    throw EClassNotFound(SClassNotFound, {ClassName});
  auto* component = static_cast<TComponent*>(cls->Factory()(Owner_));
  if (Flags & ffInline) component->State_.Include(csInline);
  return component;
}

TComponent* TReader::ReadComponent(TComponent* Component) {
  TFilerFlags flags;
  Integer position;
  // Each component starts with its filer flags and child position, then its class name and its
  // name.
  ReadPrefix(flags, position);
  AnsiString className = ReadStr();
  AnsiString name = ReadStr();
  TRestore<TComponent*> parent(Parent_), lookupRoot(LookupRoot_);
  TComponent* result = Component;
  std::unique_ptr<TComponent> created;
  // An inherited component already exists from an ancestor's stream, so it is found by name under
  // LookupRoot_ and keeps its name. Otherwise a new component is created.
  if (!result && (flags & ffInherited)) {
    result = LookupRoot_ ? LookupRoot_->FindComponent(name) : nullptr;
    if (!result) throw EReadError(SAncestorNotFound, {name});
  } else if (!result) {
    // created deletes a new component if ReadState throws. It is released only after the read
    // succeeded.
    created.reset(result = CreateChild(className, flags));
  }
  result->State_.Include(csLoading);
  if (!(flags & ffInherited)) result->SetName(name);
  // An inline component becomes the lookup root for its own inherited children. The previous
  // lookup root is restored when the function leaves.
  if (result->State_.Contains(csInline)) LookupRoot_ = result;
  result->State_.Include(csReading);
  result->ReadState(this);
  result->State_.Exclude(csReading);
  // The stored position becomes the child's order in its parent. For a TWinControl parent that is
  // the tab order.
  if ((flags & ffChildPos) && Parent_) Parent_->SetChildOrder(result, position);
  AddLoaded(result);
  created.release();
  return result;
}

void TReader::AddLoaded(TComponent* Component) {
  // Without a list nothing is recorded. A component already in the list is not added again, so it
  // gets Loaded only once.
  if (Loaded_ && std::find(Loaded_->begin(), Loaded_->end(), Component) == Loaded_->end())
    Loaded_->push_back(Component);
}

AnsiString TReader::FindUniqueName(const AnsiString& Base) const {
  AnsiString name = Base;
  // With "Form1" already found globally, the names tried are "Form1_1", then "Form1_2", and so on.
  // An empty base is returned unchanged.
  for (Integer i = 1; !Base.empty() && FindGlobalComponent(name); ++i) name = Base + "_" + IntToStr(i);
  return name;
}

TComponent* TReader::ReadRootComponent(TComponent* ARoot) {
  // The signature is checked before anything else is read.
  ReadSignature();
  TFilerFlags flags;
  Integer position;
  ReadPrefix(flags, position);
  AnsiString className = ReadStr();
  AnsiString name = ReadStr();
  TComponent* result = ARoot;
  std::unique_ptr<TComponent> created;
  // Without an instance, the class is looked up and created with no owner, then named from the
  // stream.
  if (!result) {
    const TClass* cls = FindClass(className);
    if (!cls->InheritsFrom(TComponent::StaticClass()) || !cls->Factory())
      throw EClassNotFound(SClassNotFound, {className});
    created.reset(result = static_cast<TComponent*>(cls->Factory()(nullptr)));
    result->SetName(name);
  } else if (!result->State_.Contains(csDesigning)) {
    result->State_.Include(csLoading);
    result->State_.Include(csReading);
    result->SetName(FindUniqueName(name));
  }
  SetRoot(result);
  LookupRoot_ = result;
  Owner_ = result;
  std::vector<TComponent*> local;
  auto& global = GlobalLoadedLists();
  TRestore<std::vector<TComponent*>*> restore(Loaded_);
  // While a global loading is open, components go onto its top list and NotifyGlobalLoading calls
  // Loaded for them later. Otherwise they go onto the local list, whose components get Loaded
  // right here.
  Loaded_ = global.empty() ? &local : global.back().get();
  AddLoaded(result);
  result->State_.Include(csLoading);
  result->State_.Include(csReading);
  result->ReadState(this);
  result->State_.Exclude(csReading);
  // Indexing re-reads the size on each pass, so the loop stays valid if the list grows during a
  // Loaded call.
  for (std::size_t i = 0; i < local.size(); ++i) local[i]->Loaded();
  created.release();
  return result;
}

TComponent* TStream::ReadComponent(TComponent* Instance) {
  // Each call uses a fresh reader over this stream.
  TReader reader(this);
  return reader.ReadRootComponent(Instance);
}

// ------------------------------------------------------------ global loading

void BeginGlobalLoading() {
  // Each call must be paired with EndGlobalLoading. Calls may nest, and the innermost list is the
  // one used.
  GlobalLoadedLists().push_back(std::make_unique<std::vector<TComponent*>>());
}

void NotifyGlobalLoading() {
  // Requires an open BeginGlobalLoading, and uses only its top list.
  std::vector<TComponent*>* list = GlobalLoadedLists().back().get();
  for (std::size_t i = 0; i < list->size(); ++i) (*list)[i]->Loaded();
}

void EndGlobalLoading() { GlobalLoadedLists().pop_back(); }

void RegisterFindGlobalComponentProc(TFindGlobalComponent Proc) { FindGlobalProcs().push_back(Proc); }

void UnregisterFindGlobalComponentProc(TFindGlobalComponent Proc) {
  auto& procs = FindGlobalProcs();
  // Removes every registration of this callback.
  procs.erase(std::remove(procs.begin(), procs.end(), Proc), procs.end());
}

TComponent* FindGlobalComponent(const AnsiString& Name) {
  // The first callback that returns a component wins.
  for (TFindGlobalComponent proc : FindGlobalProcs())
    if (TComponent* c = proc(Name)) return c;
  return nullptr;
}

// ------------------------------------------------------------ form resources

bool IsWholeFormStream(const void* Data, Cardinal Size) {
  // Parses the signature and one complete object without building anything. The result is true
  // only when that uses up the buffer exactly, and any read error gives false.
  TFormBytesSource source(Data, Size);
  TFormValueReader values(source);
  try {
    values.ReadSignature();
    values.SkipObject();
    return values.AtEnd();
  } catch (const EReadError&) {
    return false;
  }
}

bool InternalReadComponentRes(const AnsiString& ResName, THandle HInst, TComponent*& Instance) {
  // A null handle means the program's own module. The resource type is RCDATA.
  THandle module = HInst ? HInst : GetModuleHandleW(nullptr);
  const AnsiChar* rcdata = MAKEINTRESOURCEA(10);
  // Checked whole before any of it is read into the instance: a form read
  // half-way would be left half-built.
  if (module == FindResourceHInstance(nullptr))
    module = ProgramResourceModule(ResName.c_str(), rcdata, IsWholeFormStream);
  // A missing resource returns false and leaves the reporting to the caller.
  if (!FindResourceA(static_cast<HMODULE>(module), ResName.c_str(), rcdata)) return false;
  TResourceStream stream(module, ResName, rcdata);
  // Instance becomes the root that was read. When Instance was null, this is the newly created
  // component.
  Instance = stream.ReadComponent(Instance);
  return true;
}

TComponent* ReadComponentRes(const AnsiString& ResName, TComponent* Instance) {
  // A missing resource raises EResNotFound.
  if (!InternalReadComponentRes(ResName, FindResourceHInstance(nullptr), Instance))
    throw EResNotFound(SResNotFound, {ResName});
  return Instance;
}

namespace {

bool InitComponent(TComponent* Instance, const TClass* AClass, const TClass* RootAncestor) {
  // Recursion stops at a null class, at TComponent or at RootAncestor. Ancestors are read first,
  // so for TForm2 derived from TForm1 (with RootAncestor TForm) the resource TFORM1 is read before
  // TFORM2.
  if (!AClass || AClass == TComponent::StaticClass() || AClass == RootAncestor) return false;
  bool found = InitComponent(Instance, AClass->ClassParent(), RootAncestor);
  // The read comes before || in the expression, so it runs at every level whatever the ancestors
  // returned.
  return InternalReadComponentRes(UpperCase(AClass->ClassName()), FindResourceHInstance(nullptr),
                                  Instance) ||
         found;
}

}  // namespace

bool InitInheritedComponent(TComponent* Instance, const TClass* RootAncestor) {
  // Only an instance that is neither inline nor already loading opens a global loading of its own.
  // A nested call joins the list of the loading already in progress.
  bool own = (Instance->ComponentState() * TComponentState{csInline, csLoading}).Empty();
  if (own) BeginGlobalLoading();
  // The global loading is closed even when reading throws.
  TScopeExit end([own] {
    if (own) EndGlobalLoading();
  });
  bool found = InitComponent(Instance, Instance->ClassType(), RootAncestor);
  // Loaded runs once per component, only after the whole ancestor chain has been read.
  if (own) NotifyGlobalLoading();
  return found;
}
