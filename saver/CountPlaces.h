// The digit places of a people count's masked edit, which follow its figure:
// the ten of the edit's own mask for a figure of up to ten digits, one more
// for each digit beyond, up to the counters' twelve.
//
// A figure is typed as into the plain mask, and the places adjust:
//   - a character typed or a text pasted over every digit the edit holds
//     starts again from ten blank places (a paste, from as many places as the
//     text has digits), so "7,500,000,000" typed over "12,345,678,901" fits;
//   - a separator typed after the first one to three digits typed into the
//     ten blank places closes the figure's first group: the edit takes the
//     places that give it those digits ("12," shows as "12,___,___,___");
//   - a digit typed after the last place of a full edit moves the figure one
//     place to the left to make room for it ("1,234,567,890" and "1" make
//     "12,345,678,901"); a text pasted there makes room for its digits.
// Blanks after a figure, or places it does not need, are padding: when the
// edit loses the focus, or Tidy is called, it shows its figure again in the
// places the figure needs, so what it shows is what it holds.
#pragma once

#include "Mask.h"
#include "defaults.h"

class TCountPlaces {
 public:
  TCountPlaces() = default;
  TCountPlaces(const TCountPlaces&) = delete;
  TCountPlaces& operator=(const TCountPlaces&) = delete;
  // Gives the edit its messages back; the edit must still exist.
  ~TCountPlaces();

  // Takes the messages of Edit, which holds statistic Index and whose mask
  // has the fewest places now. Once only; later calls change nothing.
  void Attach(TMaskEdit* Edit, TStatIndex Index);
  // The mask in which the edit shows Figure: as many places as its digits
  // need, at least the fewest, at most twelve.
  AnsiString MaskFor(const WideString& Figure) const;
  // Shows the edit's figure in the places it needs where blanks follow it or
  // it has places to spare (blanks before it in ten places are the mask's own
  // look); a text that holds no figure stays as it is.
  void Tidy();

 private:
  void WndProc(TMessage& Message);
  // Before Digits digits are typed or pasted over the selection.
  void MakeRoom(size_t Digits);
  // Before a separator is typed.
  void CloseFirstGroup();
  // The edit with Places places, holding Inputs from its first place, the
  // caret before input place CaretPlace (from 0).
  void Reshape(size_t Places, const AnsiString& Inputs, size_t CaretPlace);

  TMaskEdit* Edit_ = nullptr;
  TStatIndex Index_ = 0;
  AnsiString Mask_;  // the fewest places
  size_t Fewest_ = 0;
  TWndMethod Saved_;
};

// Edit shows Text in Mask, and takes no more characters than Text has; with
// an empty mask, Text as it is, of any length.
void ShowMasked(TMaskEdit& Edit, const AnsiString& Mask, const AnsiString& Text);
