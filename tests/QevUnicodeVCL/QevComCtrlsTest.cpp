// Common controls with wide texts: tab captions, hot keys, status bar panels
// and hints, Unicode windows and the form-file round trip.
#include <memory>
#include <vector>

#include "Forms.h"
#include "QevComCtrls.h"
#include "QevForms.h"
#include "QevStdActns.h"
#include "QevTestSupport.h"

#include <commctrl.h>

namespace {

// Three Cyrillic letters. Any wide read-back that went through an 8-bit text would come back as
// question marks instead.
const WideString Beetle = L"\x0416\x0443\x043A";       // not in code page 1252
// The ampersand makes the upper-case letter U+0416 the tab's hot key. WideHotKeySelectsItsTab
// presses its lower-case form, 0x0436.
const WideString HotBeetle = L"&\x0416\x0443\x043A";
// MakePages gives this caption to the hidden sheet, so its hot key, lower-case 0x0434, must select
// nothing.
const WideString Home = L"\x0414\x043E\x043C";         // "???" like Beetle
// Home plus a CJK character, so no single 8-bit code page used here holds all of it.
const WideString House = L"\x0414\x043E\x043C \x4E2D";

// Counts the 8-bit tab texts that reach the tab control's window class.
class TRecordingPageControl : public TQevPageControl {
 public:
  using TQevPageControl::TQevPageControl;
  // Counts tab messages in their 8-bit form that carry text. Messages that only set the parameter
  // or image are not counted.
  int AnsiTexts = 0;
  // The override sees each message before it reaches the tab control's window class, so it records
  // the form a message finally takes, not the one the caller sent.
  void DefaultHandler(TMessage& Message) override {
    if ((Message.Msg == TCM_INSERTITEMA || Message.Msg == TCM_SETITEMA) &&
        (reinterpret_cast<const TCITEMA*>(Message.LParam)->mask & TCIF_TEXT))
      ++AnsiTexts;
    // Always forwards, so the control behaves exactly as it would without the counting.
    TQevPageControl::DefaultHandler(Message);
  }
};

// Collects calls from the bar's OnHint and OnDrawPanel events, which are bound to these members
// below.
struct TBarEvents {
  int Hints = 0;
  std::vector<TStatusPanel*> Drawn;
  void Hinted(TObject*) { ++Hints; }
  void DrawPanel(TCustomStatusBar*, TStatusPanel* Panel, const TRect&) { Drawn.push_back(Panel); }
};

// Asks the window itself through TCM_GETITEMW, so the result is what the tab control holds, not
// the sheet's property. The zeroed buffer makes a failed query come back as an empty string.
WideString TabTextW(TPageControl* Pages, int Index) {
  wchar_t text[64] = {};
  TCITEMW item{};
  item.mask = TCIF_TEXT;
  item.pszText = text;
  item.cchTextMax = 64;
  SendMessageW(Pages->Handle(), TCM_GETITEMW, static_cast<WPARAM>(Index),
               reinterpret_cast<LPARAM>(&item));
  return text;
}

// SB_GETTEXTW takes no buffer size. The 128 characters must outlast every part text the tests set.
WideString PartTextW(TCustomStatusBar* Bar, int Part) {
  wchar_t text[128] = {};
  SendMessageW(Bar->Handle(), SB_GETTEXTW, static_cast<WPARAM>(Part),
               reinterpret_cast<LPARAM>(text));
  return text;
}

class QevComCtrlsTest : public testing::Test {
 protected:
  void SetUp() override {
    // Every component a test creates is owned by this form and is freed with it.
    form = std::make_unique<TForm>(nullptr);
    form->SetBounds(0, 0, 400, 300);
  }
  void TearDown() override {
    // Hides the form and then calls BeforeDestruction before the unique_ptr deletes it.
    form->Hide();
    form->BeforeDestruction();
  }
  // Pages "&Alpha", HotBeetle, a hidden one and a platform sheet.
  TRecordingPageControl* MakePages() {
    auto* pages = new TRecordingPageControl(form.get());
    pages->SetParent(form.get());
    // Pushes sheets in this order, so sheets[0], sheets[1] and sheets[2] match the captions in
    // order.
    for (const WideString& caption : {WideString(L"&Alpha"), HotBeetle, L"&" + Home}) {
      sheets.push_back(new TQevTabSheet(form.get()));
      sheets.back()->SetCaption(caption);
      sheets.back()->SetPageControl(pages);
    }
    // Hiding sheets[2] removes its tab, so the tab control holds three tabs: Alpha, the beetle and
    // Plain at index 2.
    sheets[2]->SetTabVisible(false);
    // A platform sheet rather than a wide one, to show that such sheets still work beside wide
    // ones.
    plain = new TTabSheet(form.get());
    plain->SetCaption("&Plain");
    plain->SetPageControl(pages);
    pages->SetActivePage(sheets[0]);
    return pages;
  }
  TQevStatusBar* MakeBar(int PanelCount) {
    auto* bar = new TQevStatusBar(form.get());
    bar->SetParent(form.get());
    // Each panel is 80 pixels wide, so several panels fit in the 400-pixel form.
    for (int i = 0; i < PanelCount; ++i) bar->Panels()->Add()->SetWidth(80);
    return bar;
  }
  std::unique_ptr<TForm> form;
  std::vector<TQevTabSheet*> sheets;
  TTabSheet* plain = nullptr;
};

// ------------------------------------------------------------ page control

TEST_F(QevComCtrlsTest, TabCaptionsReachTheWindowWideAndOnlyWide) {
  TRecordingPageControl* pages = MakePages();
  // The window must work in Unicode format, or TCM_GETITEMW would not return the wide captions.
  EXPECT_NE(SendMessageW(pages->Handle(), CCM_GETUNICODEFORMAT, 0, 0), 0);
  ASSERT_EQ(SendMessageW(pages->Handle(), TCM_GETITEMCOUNT, 0, 0), 3);
  EXPECT_EQ(TabTextW(pages, 0), L"&Alpha");
  EXPECT_EQ(TabTextW(pages, 1), HotBeetle);
  EXPECT_EQ(TabTextW(pages, 2), L"&Plain");  // a platform sheet: its 8-bit caption
  sheets[0]->SetCaption(House);
  EXPECT_EQ(TabTextW(pages, 0), House);
  EXPECT_EQ(sheets[0]->Caption(), House);
  // Showing the sheet inserts its tab before Plain, since tab order follows page order.
  sheets[2]->SetTabVisible(true);
  EXPECT_EQ(TabTextW(pages, 2), L"&" + Home);
  // Across creation, the caption change and the insert, no 8-bit text message reached the window
  // class.
  EXPECT_EQ(pages->AnsiTexts, 0);
}

TEST_F(QevComCtrlsTest, ForeignTabItemsAreHarmlessAndStayUntouched) {
  TRecordingPageControl* pages = MakePages();
  HWND wnd = pages->Handle();
  int notAPage = 0;
  char foreign[] = "Foreign";
  TCITEMA item{};
  item.mask = TCIF_TEXT | TCIF_PARAM;
  item.pszText = foreign;
  item.lParam = reinterpret_cast<LPARAM>(&notAPage);
  // The item names an lParam that is no sheet, so the layer has no wide caption to put in its
  // place.
  SendMessageA(wnd, TCM_SETITEMA, 0, reinterpret_cast<LPARAM>(&item));
  // The caller's record must come back as it was sent, even if the layer rewrites it on the way
  // through.
  EXPECT_EQ(item.mask, static_cast<UINT>(TCIF_TEXT | TCIF_PARAM));
  EXPECT_EQ(item.pszText, foreign);
  EXPECT_EQ(TabTextW(pages, 0), L"&Alpha");  // no sheet, so no text

  item.mask = TCIF_TEXT;  // out of range
  // Index 99 lies past the three tabs, so the message fails and returns 0.
  EXPECT_EQ(SendMessageA(wnd, TCM_SETITEMA, 99, reinterpret_cast<LPARAM>(&item)), 0);

  // An inserted tab gets its text only from its sheet; the caller's record stays.
  item.mask = TCIF_TEXT;
  // Appending at 3 returns the new index, 3.
  EXPECT_EQ(SendMessageA(wnd, TCM_INSERTITEMA, 3, reinterpret_cast<LPARAM>(&item)), 3);
  EXPECT_EQ(item.mask, static_cast<UINT>(TCIF_TEXT));
  EXPECT_EQ(item.pszText, foreign);
  EXPECT_EQ(TabTextW(pages, 3), L"");
}

TEST_F(QevComCtrlsTest, WideHotKeySelectsItsTab) {
  TRecordingPageControl* pages = MakePages();
  form->Show();
  // Lower-case zhe matches the upper-case hot key of HotBeetle. The 1 means the form handled the
  // key.
  EXPECT_EQ(form->Perform(CM_DIALOGCHAR, 0x0436, 0), 1);  // lower-case zhe
  EXPECT_EQ(pages->ActivePage(), sheets[1]);
  EXPECT_EQ(pages->TabIndex(), 1);
  // The platform sheet's 8-bit hot key still works beside the wide ones.
  EXPECT_EQ(form->Perform(CM_DIALOGCHAR, 'p', 0), 1);
  EXPECT_EQ(pages->ActivePage(), plain);
  // A hidden tab's hot key selects nothing.
  EXPECT_EQ(form->Perform(CM_DIALOGCHAR, 0x0434, 0), 0);
  EXPECT_EQ(pages->ActivePage(), plain);
}

TEST_F(QevComCtrlsTest, SheetCaptionWithoutWindow) {
  // The sheet has no owner and no parent, so no window ever exists. The captions live only in the
  // components.
  TQevTabSheet sheet(nullptr);
  sheet.SetCaption(Beetle);
  EXPECT_EQ(sheet.Caption(), Beetle);
  EXPECT_EQ(sheet.TTabSheet::Caption(), "???");
  // The wide caption is kept apart from the 8-bit one, even when the 8-bit form does not change.
  sheet.SetCaption(Home);  // the same 8-bit form
  EXPECT_EQ(sheet.Caption(), Home);
  sheet.TTabSheet::SetCaption("Plain");  // the platform's 8-bit caption wins
  EXPECT_EQ(sheet.Caption(), L"Plain");
  EXPECT_EQ(sheet.TTabSheet::Caption(), "Plain");
}

// A form docked into a page control gets a sheet of its own: captioned as the
// form, shown and active when the form is visible, the form filling it; the
// form's later captions reach the tab up to their first line break, wide
// through the form's Unicode window, 8-bit without window.
TEST_F(QevComCtrlsTest, DockedFormGetsASheetThatFollowsItsCaption) {
  auto* pages = new TQevPageControl(form.get());
  pages->SetParent(form.get());
  pages->SetAlign(alClient);
  form->Show();
  // One visible and one hidden docked form. Each later caption holds a line break, and Shown is
  // the part before it.
  struct {
    WideString Caption;
    bool Visible;
    WideString Later, Shown;
  } const cases[] = {
      {House, true, Beetle + L"\r\nsecond line", Beetle},
      {L"Hidden", false, L"Plain\nsecond line", L"Plain"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Visible);
    auto* docked = new TQevForm(form.get());
    docked->SetCaption(c.Caption);
    docked->SetVisible(c.Visible);
    // ManualDock creates the sheet and makes it the form's parent.
    ASSERT_TRUE(docked->ManualDock(pages));
    auto* sheet = dynamic_cast<TQevTabSheet*>(docked->Parent());
    ASSERT_TRUE(sheet);
    EXPECT_EQ(docked->HostDockSite(), pages);
    // The sheet is owned by the page control, not by the outer form.
    EXPECT_EQ(sheet->Owner(), pages);
    EXPECT_EQ(sheet->PageControl(), pages);
    EXPECT_EQ(sheet->Caption(), c.Caption);
    EXPECT_EQ(sheet->TabVisible(), c.Visible);
    EXPECT_EQ(pages->ActivePage() == sheet, c.Visible);
    EXPECT_EQ(docked->Align(), alClient);
    docked->SetCaption(c.Later);
    EXPECT_EQ(sheet->Caption(), c.Shown);
    // A hidden form has no tab and no window placement to check.
    if (!c.Visible) continue;
    EXPECT_EQ(GetParent(docked->WindowHandle()), sheet->WindowHandle());
    const TRect bounds = docked->BoundsRect(), client = sheet->ClientRect();
    // The docked form fills exactly the sheet's client area.
    EXPECT_TRUE(EqualRect(&bounds, &client));
    EXPECT_EQ(TabTextW(pages, sheet->TabIndex()), c.Shown);
  }
  // A form docked into its own page control would be its own parent.
  const Integer pageCount = pages->PageCount(), owned = pages->ComponentCount();
  EXPECT_THROW(form->ManualDock(pages), EInvalidOperation);
  EXPECT_EQ(pages->PageCount(), pageCount);
  EXPECT_EQ(pages->ComponentCount(), owned);
  EXPECT_EQ(form->HostDockSite(), nullptr);
}

// -------------------------------------------------------------- status bar

TEST(QevComCtrlsTabs, LeadingTabsFollowTheAnsiText) {
  // Only tabs at the start count. The trailing tab is ignored, giving 2.
  EXPECT_EQ(CountLeadingTabs(WideString(L"\t\tx\t")), 2);
  EXPECT_EQ(CountLeadingTabs(AnsiString("\t\t")), 2);
  // The wide text takes the leading-tab count of the 8-bit text. Here "\t?" has one tab, so the
  // two tabs become one.
  EXPECT_EQ(MatchLeadingTabs(L"\t\t\x0416", "\t?"), L"\t\x0416");
  // No tabs grow to the two tabs of the 8-bit text.
  EXPECT_EQ(MatchLeadingTabs(L"\x0416", "\t\t?"), L"\t\t\x0416");
  // The leading tab is removed, and the trailing tab stays as part of the text.
  EXPECT_EQ(MatchLeadingTabs(L"\t\x0416\t", "?\t"), L"\x0416\t");
  // An empty wide text still receives the 8-bit text's one tab.
  EXPECT_EQ(MatchLeadingTabs(L"", "\t"), L"\t");
}

TEST_F(QevComCtrlsTest, PanelTextsReachTheWindowWideWithTheirAlignment) {
  TQevStatusBar* bar = MakeBar(3);
  bar->Panels()->Items(0)->SetText(Beetle);
  bar->Panels()->Items(1)->SetText(L"\t\t" + House);  // tabs of its own
  bar->Panels()->Items(1)->SetAlignment(taCenter);
  bar->Panels()->Items(2)->SetText(Beetle);
  bar->Panels()->Items(2)->SetAlignment(taRightJustify);
  // Wide part texts need a Unicode window.
  EXPECT_TRUE(IsWindowUnicode(bar->Handle()));
  EXPECT_EQ(PartTextW(bar, 0), Beetle);
  EXPECT_EQ(PartTextW(bar, 1), L"\t\t\t" + House);  // one tab more for the centre
  // Right alignment adds two tabs ahead of the text.
  EXPECT_EQ(PartTextW(bar, 2), L"\t\t" + Beetle);
  bar->Panels()->Items(1)->SetText(House);
  // Without tabs of its own the centred text gets one tab. Text() returns it without the added
  // tab.
  EXPECT_EQ(PartTextW(bar, 1), L"\t" + House);
  EXPECT_EQ(bar->Panels()->Items(1)->Text(), House);

  // A part without panel keeps the 8-bit text it was sent.
  int edges[] = {50, 100, 150, 200, -1};
  SendMessageA(bar->Handle(), SB_SETPARTS, 5, reinterpret_cast<LPARAM>(edges));
  SendMessageA(bar->Handle(), SB_SETTEXTA, 4, reinterpret_cast<LPARAM>("\tExtra"));
  EXPECT_EQ(PartTextW(bar, 4), L"\tExtra");

  // The platform copies panels; the wide text goes with them.
  TQevStatusBar copy(nullptr);
  // The copy of the panels carries the wide texts along.
  copy.SetPanels(bar->Panels());
  EXPECT_EQ(copy.Panels()->Items(1)->Text(), House);
}

TEST_F(QevComCtrlsTest, SimpleTextIsWide) {
  TQevStatusBar* bar = MakeBar(0);
  bar->SetSimplePanel(true);
  bar->SetSimpleText(Beetle);
  ASSERT_FALSE(bar->HandleAllocated());
  // Answered with no window, counting wide characters: 3 for Beetle.
  EXPECT_EQ(LRESULT(Beetle.size()), bar->Perform(WM_GETTEXTLENGTH, 0, 0));
  EXPECT_EQ(bar->SimpleText(), Beetle);
  EXPECT_EQ(PartTextW(bar, 0), Beetle);  // a simple bar reads back as part 0
  bar->SetSimpleText(Home);  // the same 8-bit form
  EXPECT_EQ(PartTextW(bar, 0), Home);
  // Set through the platform's 8-bit setter. The wide getter follows that new text.
  bar->TCustomStatusBar::SetSimpleText("\tPlain");
  EXPECT_EQ(bar->SimpleText(), L"\tPlain");
}

TEST_F(QevComCtrlsTest, AutoHintShowsWideHints) {
  TQevHintAction hint(nullptr);
  hint.SetHint(House);
  TQevStatusBar* bar = MakeBar(2);
  bar->SetSimpleText(L"Simple");
  EXPECT_FALSE(bar->ExecuteAction(&hint));  // AutoHint off
  bar->SetAutoHint(true);
  // With panels and no simple panel, the hint goes to panel 0 and SimpleText is left alone.
  EXPECT_TRUE(bar->ExecuteAction(&hint));
  EXPECT_EQ(bar->Panels()->Items(0)->Text(), House);
  EXPECT_EQ(PartTextW(bar, 0), House);
  EXPECT_EQ(bar->SimpleText(), L"Simple");

  // With the simple panel on, the hint goes to SimpleText and panel 0 keeps House.
  bar->SetSimplePanel(true);
  hint.SetHint(Beetle);
  EXPECT_TRUE(bar->ExecuteAction(&hint));
  EXPECT_EQ(bar->SimpleText(), Beetle);
  EXPECT_EQ(bar->Panels()->Items(0)->Text(), House);

  TQevStatusBar* empty = MakeBar(0);
  empty->SetAutoHint(true);
  // A bar with no panels takes the hint in SimpleText even without the simple panel.
  EXPECT_TRUE(empty->ExecuteAction(&hint));
  EXPECT_EQ(empty->SimpleText(), Beetle);

  // OnHint takes the hint, and is asked once.
  TBarEvents events;
  empty->OnHint = TNotifyEvent::Bind<&TBarEvents::Hinted>(&events);
  hint.SetHint(L"Other");
  // With OnHint set, ExecuteAction returns false and SimpleText stays; only the handler takes the
  // hint.
  EXPECT_FALSE(empty->ExecuteAction(&hint));
  EXPECT_EQ(events.Hints, 1);
  EXPECT_EQ(empty->SimpleText(), Beetle);
}

TEST_F(QevComCtrlsTest, OwnerDrawnPanelIsDrawnByTheEvent) {
  TQevStatusBar* bar = MakeBar(2);
  TBarEvents events;
  bar->OnDrawPanel = TCustomStatusBar::TDrawPanelEvent::Bind<&TBarEvents::DrawPanel>(&events);
  bar->Panels()->Items(1)->SetStyle(psOwnerDraw);
  form->Show();
  // Paints at once, so the draw events have all run before the checks.
  RedrawWindow(bar->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  ASSERT_FALSE(events.Drawn.empty());
  // Every draw call must be for panel 1. Panel 0 keeps its standard drawing.
  for (TStatusPanel* panel : events.Drawn) EXPECT_EQ(panel, bar->Panels()->Items(1));
}

// ------------------------------------------------------------ form files

AnsiString FormText(TComponent* Root) {
  // Writes the component in binary form, rewinds the stream and converts it to the text form.
  TMemoryStream binary;
  binary.WriteComponent(Root);
  binary.SetPosition(0);
  TStringStream text;
  ObjectBinaryToText(&binary, &text);
  return text.DataString();
}

void ReadFormText(TComponent* Root, const AnsiString& Text) {
  TStringStream input(Text);
  TMemoryStream binary;
  ObjectTextToBinary(&input, &binary);
  // Rewinds the stream so ReadComponent starts at the first byte written.
  binary.SetPosition(0);
  binary.ReadComponent(Root);
}

TEST_F(QevComCtrlsTest, FormFileRoundTripKeepsWideTexts) {
  TRecordingPageControl* pages = MakePages();
  pages->SetName("Pages");
  sheets[1]->SetName("BeetleSheet");
  sheets[1]->SetHint(House);
  TQevStatusBar* bar = MakeBar(2);
  bar->SetName("Status");
  bar->Panels()->Items(1)->SetText(House);
  bar->SetSimpleText(Beetle);
  auto* progress = new TQevProgressBar(form.get());
  progress->SetName("Progress");
  progress->SetParent(form.get());
  progress->SetHint(Beetle);
  progress->SetPosition(30);
  EXPECT_TRUE(IsWindowUnicode(progress->Handle()));
  EXPECT_EQ(SendMessageW(progress->Handle(), PBM_GETPOS, 0, 0), 30);

  AnsiString text = FormText(form.get());
  // The wide properties must appear under their _UTF7 names in the text.
  for (const char* entry : {"object Pages: TQevPageControl", "BeetleSheet: TQevTabSheet",
                            "Caption_UTF7", "Hint_UTF7", "SimpleText_UTF7", "Text_UTF7"})
    EXPECT_NE(text.find(entry), AnsiString::npos) << entry << "\n" << text;

  bool savedApply = ApplyWideFormPropertiesAtRunTime;
  // The flag is set only for the read and then restored, so other tests keep its value.
  ApplyWideFormPropertiesAtRunTime = true;
  TForm read(nullptr);
  ReadFormText(&read, text);
  ApplyWideFormPropertiesAtRunTime = savedApply;

  auto* beetle = dynamic_cast<TQevTabSheet*>(read.FindComponent("BeetleSheet"));
  auto* readPages = dynamic_cast<TQevPageControl*>(read.FindComponent("Pages"));
  auto* readBar = dynamic_cast<TQevStatusBar*>(read.FindComponent("Status"));
  auto* readProgress = dynamic_cast<TQevProgressBar*>(read.FindComponent("Progress"));
  // Every component must come back with its Qev class, not a platform one.
  ASSERT_TRUE(beetle && readPages && readBar && readProgress);
  EXPECT_EQ(beetle->Caption(), HotBeetle);
  EXPECT_EQ(beetle->Hint(), House);
  EXPECT_EQ(beetle->PageControl(), readPages);
  ASSERT_EQ(readBar->Panels()->Count(), 2);
  EXPECT_EQ(readBar->Panels()->Items(1)->Text(), House);
  EXPECT_EQ(readBar->SimpleText(), Beetle);
  EXPECT_EQ(readProgress->Hint(), Beetle);
  // After reading, the tab window shows the wide caption.
  EXPECT_EQ(TabTextW(readPages, 1), HotBeetle);
  read.BeforeDestruction();
}

}  // namespace
