#include "CountPlaces.h"

#include <algorithm>

#include "Clipbrd.h"
#include "MaskedFigures.h"
#include "ScreenSaver.h"

namespace {

// As many digits as the counters show.
constexpr size_t MostPlaces = CounterCellsMax;

// The separator between a count's groups of three digits.
constexpr AnsiChar Separator = ',';

bool IsDigit(AnsiChar C) { return C >= '0' && C <= '9'; }

size_t DigitsIn(const AnsiString& Text) {
  return static_cast<size_t>(std::count_if(Text.begin(), Text.end(), IsDigit));
}

size_t PlacesOf(const TEditMask& Mask) {
  size_t places = 0;
  for (size_t i = 0; i < Mask.Size(); ++i) places += !Mask.IsLiteral(i);
  return places;
}

// What the edit holds now: its mask, its text and its selection.
struct TShown {
  explicit TShown(TMaskEdit& Edit)
      : Mask(Edit.EditMask()),
        Text(Edit.EditText()),
        Start(static_cast<size_t>(Edit.SelStart())),
        End(Start + static_cast<size_t>(Edit.SelLength())) {}

  size_t Places() const { return PlacesOf(Mask); }
  bool Whole() const { return Text.size() == Mask.Size(); }
  bool Full() const {
    const AnsiString inputs = InputsOf(Mask, Text);
    return std::all_of(inputs.begin(), inputs.end(), IsDigit);
  }
  // Whether a digit stays when the selection is typed over.
  bool DigitOutsideSelection() const {
    for (size_t i = 0; i < Mask.Size(); ++i)
      if (!Mask.IsLiteral(i) && (i < Start || i >= End) && IsDigit(Text[i])) return true;
    return false;
  }
  // The caret after the last place, nothing selected.
  bool AtEnd() const { return Start == End && Mask.NextInput(Start) == Mask.Size(); }

  TEditMask Mask;
  AnsiString Text;
  size_t Start, End;
};

// The text position of input place Place (from 0) of Mask.
size_t PositionOf(const TEditMask& Mask, size_t Place) {
  size_t pos = Mask.NextInput(0);
  for (; Place > 0 && pos < Mask.Size(); --Place) pos = Mask.NextInput(pos + 1);
  return pos;
}

}  // namespace

TCountPlaces::~TCountPlaces() {
  // A WindowProc chained later by somebody else stays in place.
  if (Edit_ && Edit_->WindowProc == TWndMethod::Bind<&TCountPlaces::WndProc>(this))
    Edit_->WindowProc = Saved_;
}

void TCountPlaces::Attach(TMaskEdit* Edit, TStatIndex Index) {
  if (Edit_) return;
  Edit_ = Edit;
  Index_ = Index;
  Mask_ = Edit->EditMask();
  Fewest_ = PlacesOf(TEditMask(Mask_));
  Saved_ = Edit->WindowProc;
  Edit->WindowProc = TWndMethod::Bind<&TCountPlaces::WndProc>(this);
}

AnsiString TCountPlaces::MaskFor(const WideString& Figure) const {
  return CountMask(Mask_, std::clamp(CountDigits(Figure), Fewest_, MostPlaces));
}

void TCountPlaces::Tidy() {
  // No selection is read: the edit of a page not shown yet has no window.
  if (!Edit_ || !Edit_->IsMasked()) return;
  const TEditMask shape(Edit_->EditMask());
  const AnsiString text = Edit_->EditText();
  const std::optional<WideString> figure = EditTextFigure(Index_, text, shape);
  if (!figure) return;
  const AnsiString mask = MaskFor(*figure);
  const AnsiString inputs = InputsOf(shape, text);
  if (mask == Edit_->EditMask() && inputs.back() != shape.Blank()) return;
  if (const std::optional<AnsiString> shown = FigureEditText(Index_, *figure, TEditMask(mask)))
    ShowMasked(*Edit_, mask, *shown);
}

void TCountPlaces::WndProc(TMessage& Message) {
  if (Edit_->IsMasked() && Edit_->HandleAllocated() && !Edit_->ReadOnly()) {
    switch (Message.Msg) {
      case WM_CHAR: {
        const auto typed = static_cast<AnsiChar>(Message.WParam);
        if (static_cast<Byte>(typed) < ' ') break;
        MakeRoom(IsDigit(typed) ? 1 : 0);
        if (typed == Separator) CloseFirstGroup();
        break;
      }
      case WM_KEYDOWN:  // Shift+Insert pastes
        if (Message.WParam != VK_INSERT || !KeyDataToShiftState(Message.LParam).Contains(ssShift))
          break;
        [[fallthrough]];
      case WM_PASTE: MakeRoom(DigitsIn(Clipboard()->AsText())); break;
      default: break;
    }
  }
  Saved_(Message);
  // Not while the dialog's windows go.
  if (Message.Msg == WM_KILLFOCUS && !Edit_->ControlState().Contains(csDestroyingHandle) &&
      !Edit_->ComponentState().Contains(csDestroying))
    Tidy();
}

void TCountPlaces::MakeRoom(size_t Digits) {
  const TShown shown(*Edit_);
  if (!shown.Whole()) return;
  const size_t places = shown.Places();
  if (!shown.DigitOutsideSelection()) {
    const size_t wanted = std::clamp(Digits, Fewest_, MostPlaces);
    if (wanted != places) Reshape(wanted, AnsiString(), 0);
  } else if (Digits > 0 && places < MostPlaces && shown.AtEnd() && shown.Full()) {
    Reshape(places + std::min(Digits, MostPlaces - places), InputsOf(shown.Mask, shown.Text),
            places);
  }
}

void TCountPlaces::CloseFirstGroup() {
  const TShown shown(*Edit_);
  if (!shown.Whole() || shown.Places() != Fewest_ || shown.Start != shown.End) return;
  const AnsiString inputs = InputsOf(shown.Mask, shown.Text);
  const auto digits =
      static_cast<size_t>(std::find_if_not(inputs.begin(), inputs.end(), IsDigit) - inputs.begin());
  // One to three digits and blanks after them, the caret right after the
  // digits: the separator then ends the figure's first group. Typed anywhere
  // else, it moves the caret as the mask has it do.
  if (digits == 0 || digits > 3 ||
      inputs.find_first_not_of(shown.Mask.Blank(), digits) != AnsiString::npos ||
      shown.Start <= PositionOf(shown.Mask, digits - 1) ||
      shown.Start > PositionOf(shown.Mask, digits))
    return;
  // Three digits a group after the first; the mask then takes the separator
  // typed as read, the caret having just passed it.
  const size_t places = std::min((Fewest_ - 1) / 3 * 3 + digits, MostPlaces);
  if (places != Fewest_) Reshape(places, inputs.substr(0, digits), digits);
}

void TCountPlaces::Reshape(size_t Places, const AnsiString& Inputs, size_t CaretPlace) {
  const AnsiString mask = CountMask(Mask_, Places);
  const TEditMask shape(mask);
  ShowMasked(*Edit_, mask, Placed(shape, Inputs));
  Edit_->SetSelStart(static_cast<Integer>(PositionOf(shape, CaretPlace)));
}

void ShowMasked(TMaskEdit& Edit, const AnsiString& Mask, const AnsiString& Text) {
  Edit.SetEditMask(Mask);
  Edit.SetMaxLength(Mask.empty() ? 0 : static_cast<Integer>(Text.size()));
  Edit.SetText(Text);
}
