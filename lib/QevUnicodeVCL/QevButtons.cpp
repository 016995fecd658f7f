/*
 * Paints the glyph and wide caption of speed and bit buttons, with themes or in the classic way.
 * The free routines reach a button's glyph through IQevGlyphButton. CalcWideButtonLayout places
 * glyph and text, and then the glyph is drawn, then the text; DrawWideButton runs these steps in
 * that order. TQevSpeedButton draws its frame and then calls DrawWideButton. TQevBitBtn paints
 * itself on CN_DRAWITEM, tracks the mouse for its hot face and answers dialog-character hot keys
 * against its wide caption, as the speed button does.
 */
#include "QevButtons.h"

#include "QevSysUtils.h"
#include "QevWindows.h"

// Both classes expose a wide Caption and Hint, whose storage is decided by the stored-test members
// named here.
QEV_DEFINE_CLASS(TQevSpeedButton,
                 QEV_WIDE_CAPTION_PROPERTY(IsCaptionStored),
                 QEV_PROPERTY(Hint, Hint, SetHint).Stored<&Self::IsHintStored>())
QEV_DEFINE_CLASS(TQevBitBtn,
                 QEV_WIDE_CAPTION_PROPERTY(IsBitBtnCaptionStored),
                 QEV_PROPERTY(Hint, Hint, SetHint).Stored<&Self::IsHintStored>())

// --------------------------------------------------------- glyph routines

namespace {

IQevGlyphButton* GlyphButtonOf(TControl* Control) {
  auto* button = dynamic_cast<IQevGlyphButton*>(Control);
  // Every glyph routine below therefore requires a control that implements IQevGlyphButton, and
  // raises otherwise.
  if (!button) throw EQevInternalError(L"Internal Error: Control does not support IQevGlyphButton.");
  return button;
}

// The window whose theme a button draws with: its own, or its parent's for
// a window-less one.
HWND ThemeWindow(TControl* Control) {
  if (auto* window = dynamic_cast<TWinControl*>(Control)) return window->WindowHandle();
  // A window-less control without a parent yields nullptr as its theme window.
  return Control->Parent() ? Control->Parent()->WindowHandle() : nullptr;
}

int PushButtonElement(TButtonState State, bool Hot, bool Defaulted) {
  // The order of tests sets precedence: disabled over pressed over hot over default. bsExclusive,
  // a latched button, looks pressed.
  if (State == bsDisabled) return PBS_DISABLED;
  if (State == bsDown || State == bsExclusive) return PBS_PRESSED;
  if (Hot) return PBS_HOT;
  return Defaulted ? PBS_DEFAULTED : PBS_NORMAL;
}

int ToolButtonElement(TButtonState State, bool Hot) {
  // The toolbar face uses the same precedence but has no defaulted look.
  if (State == bsDisabled) return TS_DISABLED;
  if (State == bsDown || State == bsExclusive) return TS_PRESSED;
  return Hot ? TS_HOT : TS_NORMAL;
}

}  // namespace

TButtonGlyph* GlyphOfButton(TControl* Control) { return GlyphButtonOf(Control)->GetGlyphObject(); }

void ForceGlyphList(TControl* Control) { GlyphButtonOf(Control)->BuildInternalGlyphList(); }

Integer GlyphImageIndex(TControl* Control, TButtonState State) {
  TButtonGlyph* glyph = GlyphOfButton(Control);
  // An index of -1 means the glyph list has no image for this state yet. The list is built and the
  // index read again, which may still be -1.
  if (glyph->ImageIndex(State) == -1) ForceGlyphList(Control);
  return glyph->ImageIndex(State);
}

void DrawWideButtonGlyph(TControl* Control, TCanvas* Canvas, const TPoint& GlyphPos,
                         TButtonState State, bool Transparent) {
  TButtonGlyph* glyph = GlyphOfButton(Control);
  const TSize size = glyph->GlyphSize();
  // A glyph of zero width or height means the button has no picture.
  if (size.cx == 0 || size.cy == 0) return;
  const Integer index = GlyphImageIndex(Control, State);
  if (index < 0) return;
  if (ThemesEnabled()) {
    // If the theme does not open, drawing falls through to the classic DrawGlyph below.
    if (TThemeData theme(ThemeWindow(Control), L"BUTTON"); theme) {
      Canvas->RequiredState({csHandleValid});
      // Hot and defaulted are passed as false, so the glyph shows only a disabled, pressed or
      // normal look.
      theme.DrawIcon(Canvas->Handle(), BP_PUSHBUTTON, PushButtonElement(State, false, false),
                     Rect(GlyphPos.x, GlyphPos.y, GlyphPos.x + size.cx, GlyphPos.y + size.cy),
                     glyph->GlyphList()->Handle(), index);
      return;
    }
  }
  glyph->DrawGlyph(Canvas, GlyphPos, State, Transparent);
}

void DrawWideButtonText(TCanvas* Canvas, const WideString& Caption, const TRect& TextBounds,
                        bool WordWrap, UINT BiDiFlags, TButtonState State) {
  // With word wrap the text is not centred vertically; DT_VCENTER applies only to single-line
  // text.
  const UINT flags = BiDiFlags | DT_CENTER | (WordWrap ? DT_WORDBREAK : DT_VCENTER);
  // Bounds is a copy, so DrawText cannot change the caller's TextBounds.
  DrawButtonStateText(Canvas, TextBounds, State, [&](TRect Bounds) {
    Canvas->RequiredState({csHandleValid, csFontValid, csBrushValid});
    Qev_DrawTextW(Canvas->Handle(), Caption.c_str(), static_cast<int>(Caption.size()), &Bounds,
                  flags);
  });
}

void CalcWideButtonLayout(TControl* Control, HDC DC, const TRect& Client, const TPoint& Offset,
                          const WideString& Caption, TButtonLayout Layout, Integer Margin,
                          Integer Spacing, TPoint& GlyphPos, TRect& TextBounds, UINT BiDiFlags,
                          bool WordWrap) {
  const TSize glyphSize = GlyphOfButton(Control)->GlyphSize();
  TSize textSize{0, 0};
  if (!Caption.empty()) {
    // An empty caption keeps a 0 by 0 text size, so the glyph alone is placed.
    TRect bounds = ButtonTextMeasureRect(Client, glyphSize);
    Qev_DrawTextW(DC, Caption.c_str(), static_cast<int>(Caption.size()), &bounds,
                  BiDiFlags | DT_CALCRECT | (WordWrap ? DT_WORDBREAK : 0));
    textSize = TSize{bounds.right - bounds.left, bounds.bottom - bounds.top};
  }
  const TButtonPlacement placement = PlaceGlyphAndText(
      Client, Offset, glyphSize, textSize, Layout, Margin, Spacing, (BiDiFlags & DT_RIGHT) != 0);
  GlyphPos = placement.GlyphPos;
  TextBounds = placement.TextBounds;
  // A themed face moves its glyph when pressed, never its caption.
  if (ThemesEnabled()) OffsetRect(&TextBounds, -Offset.x, -Offset.y);
}

void DrawWideButton(TControl* Control, TCanvas* Canvas, const TRect& Client, TRect& TextBounds,
                    bool WordWrap, UINT BiDiFlags, bool Transparent, TButtonState State,
                    Integer Spacing, Integer Margin, TButtonLayout Layout,
                    const WideString& Caption, const TPoint& Offset) {
  // The handle and font must be valid before CalcWideButtonLayout measures text on this DC.
  Canvas->RequiredState({csHandleValid, csFontValid});
  TPoint glyphPos{};
  CalcWideButtonLayout(Control, Canvas->Handle(), Client, Offset, Caption, Layout, Margin, Spacing,
                       glyphPos, TextBounds, BiDiFlags, WordWrap);
  // The text is drawn after the glyph.
  DrawWideButtonGlyph(Control, Canvas, glyphPos, State, Transparent);
  DrawWideButtonText(Canvas, Caption, TextBounds, WordWrap, BiDiFlags, State);
}

// ---------------------------------------------------------- speed button

// The pictures come straight from the bitmap, so the paint that asked for
// them goes on and needs no repaint: one would follow at every paint of a
// bitmap too narrow for its pictures, which never gives any.
void TQevSpeedButton::BuildInternalGlyphList() { GlyphObject()->BuildGlyphList(); }

void TQevSpeedButton::Dispatch(TMessage& Message) {
  switch (Message.Msg) {
    // The hint is prepared and the message still goes on to the inherited handler; CM_DIALOGCHAR
    // is handled entirely in CMDialogChar.
    case CM_HINTSHOW: PrepareWideHintInfo(Message); break;
    case CM_DIALOGCHAR: CMDialogChar(Message); return;
  }
  inherited::Dispatch(Message);
}

void TQevSpeedButton::CMDialogChar(TMessage& Message) {
  // The hot key fires only for a usable button on a showing parent; a result of 1 tells the sender
  // the character was taken.
  if (IsHotKeyOf(Message) && Enabled() && Visible() && Parent() && Parent()->Showing()) {
    Click();
    Message.Result = 1;
  } else {
    inherited::Dispatch(Message);
  }
}

void TQevSpeedButton::PaintWideButton() {
  const TButtonState state = PaintState();
  Canvas()->SetFont(Font());
  TPoint offset{};
  // Frame drawing sets offset and returns the content rectangle that the glyph and text are placed
  // in.
  const TRect rect = ThemesEnabled() ? DrawThemedFrame(state, offset) : DrawFrame(state, offset);
  TRect textBounds{};
  DrawWideButton(this, Canvas(), rect, textBounds, false, DrawTextBiDiModeFlags(0), Transparent(),
                 state, Spacing(), Margin(), Layout(), Caption(), offset);
}

TRect TQevSpeedButton::DrawThemedFrame(TButtonState State, TPoint& Offset) {
  // Flat buttons take the toolbar face, others the push-button face. Without the theme, the
  // classic frame is drawn instead.
  TThemeData theme(ThemeWindow(this), Flat() ? L"TOOLBAR" : L"BUTTON");
  if (!theme) return DrawFrame(State, Offset);
  TCanvas* canvas = Canvas();
  canvas->RequiredState({csHandleValid, csFontValid});
  HDC dc = canvas->Handle();
  // The parent's background shows through the transparent parts of the themed face.
  EraseThroughParent(dc);
  const int part = Flat() ? int(TP_BUTTON) : int(BP_PUSHBUTTON);
  const int element = Flat() ? ToolButtonElement(State, MouseInControl())
                             : PushButtonElement(State, MouseInControl(), false);
  const TRect client = ClientRect();
  theme.DrawBackground(dc, part, element, client);
  const bool pressed = State == bsDown || State == bsExclusive;
  if (pressed && Flat()) canvas->Font()->SetColor(clHighlightText);
  // A pressed face shifts the content one pixel right. Under themes, CalcWideButtonLayout takes
  // the shift back off the text, so only the glyph moves.
  Offset = pressed ? TPoint{1, 0} : TPoint{0, 0};
  return theme.ContentRect(dc, part, element, client);
}

// ------------------------------------------------------------ bit button

void TQevBitBtn::BuildInternalGlyphList() { GlyphObject()->BuildGlyphList(); }

bool TQevBitBtn::IsBitBtnCaptionStored() {
  const TPropInfo* info = GetPropInfo(TBitBtn::StaticClass(), "Caption");
  // The test is made against TBitBtn's own Caption property; EPropertyError is raised when it is
  // missing.
  if (!info) throw EPropertyError(SUnknownProperty, {AnsiString("Caption")});
  return IsStoredProp(this, info);
}

void TQevBitBtn::Dispatch(TMessage& Message) {
  switch (Message.Msg) {
    case CM_DIALOGCHAR:
      // Unlike the speed button, the bit button also requires CanFocus.
      if (IsHotKeyOf(Message) && CanFocus()) {
        Click();
        Message.Result = 1;
      } else {
        TButtonControl::Dispatch(Message);  // not the platform's 8-bit hot key
      }
      return;
    case CN_DRAWITEM:
      // The LParam of CN_DRAWITEM is the DRAWITEMSTRUCT; a result of 1 reports the item as drawn.
      DrawWideItem(*reinterpret_cast<const DRAWITEMSTRUCT*>(Message.LParam));
      Message.Result = 1;
      return;
    case CM_MOUSEENTER: case CM_MOUSELEAVE:
      // The flag feeds the hot look in DrawThemedItem. The break lets the inherited handler see
      // the message too.
      MouseInControl_ = Message.Msg == CM_MOUSEENTER;
      if (ThemesEnabled() && Enabled()) Invalidate();  // the hot face shows at once
      break;
  }
  inherited::Dispatch(Message);
}

void TQevBitBtn::DrawWideItem(const DRAWITEMSTRUCT& Item) {
  // The canvas draws on the item's DC for the length of this call.
  TCanvasLease lease(Canvas(), Item.hDC);
  Canvas()->SetFont(Font());
  if (ThemesEnabled())
    if (TThemeData theme(WindowHandle(), L"BUTTON"); theme) return DrawThemedItem(theme, Item);
  DrawClassicItem(Item);
}

TButtonState TQevBitBtn::ItemState(const DRAWITEMSTRUCT& Item) {
  // Disabled wins over the selected state.
  return !Enabled() ? bsDisabled : (Item.itemState & ODS_SELECTED) ? bsDown : bsUp;
}

void TQevBitBtn::DrawThemedItem(const TThemeData& Theme, const DRAWITEMSTRUCT& Item) {
  const TButtonState state = ItemState(Item);
  const bool focused = ShowsDefault(), isDefault = (Item.itemState & ODS_FOCUS) != 0;
  // Either of the two flags gives the defaulted look when the button is neither disabled, pressed
  // nor hot.
  const int element = PushButtonElement(state, MouseInControl_, focused || isDefault);
  // The parent's background is painted first so that the theme's translucent edges show it.
  DrawParentBackground(WindowHandle(), Item.hDC, &Item.rcItem);
  Theme.DrawBackground(Item.hDC, BP_PUSHBUTTON, element, Item.rcItem);
  const TRect content = Theme.ContentRect(Item.hDC, BP_PUSHBUTTON, element, Item.rcItem);
  TRect textBounds{};
  DrawWideButton(this, Canvas(), content, textBounds, WordWrap(), DrawTextBiDiModeFlags(0), false,
                 state, Spacing(), Margin(), Layout(), Caption(),
                 element == PBS_PRESSED ? TPoint{1, 0} : TPoint{0, 0});
  // The focus frame needs both flags.
  if (focused && isDefault) DrawFocusFrame(Canvas(), content);
}

void TQevBitBtn::DrawClassicItem(const DRAWITEMSTRUCT& Item) {
  const TButtonState state = ItemState(Item);
  const bool focused = ShowsDefault();
  // The classic frame is drawn first and yields the rectangle inside it.
  const TRect rect = DrawItemFrame(Canvas(), Item, focused);
  TRect textBounds{};
  DrawWideButton(this, Canvas(), rect, textBounds, WordWrap(), DrawTextBiDiModeFlags(0), false,
                 state, Spacing(), Margin(), Layout(), Caption(), TPoint{0, 0});
  // The focus marks are drawn last, over the glyph and caption.
  DrawItemFocus(Canvas(), Item, focused);
}

// ------------------------------------------------------------------ unit

void Initialization_QevButtons() {
  // Both classes are registered with the platform's class registry when the unit starts.
  RegisterClasses({TQevSpeedButton::StaticClass(), TQevBitBtn::StaticClass()});
}

void Finalization_QevButtons() {}
