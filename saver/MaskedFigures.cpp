/*
 * Converts, in both directions, between a statistic's figure and the text of its masked edit, for
 * three kinds: counts, dates and decimals. FigureEditText fits a figure into the mask's fields as
 * the characters of its input places, and Placed sets them among the mask's literals.
 * EditTextFigure cuts an edit's text into those fields again and rebuilds the figure from them.
 * Both give nothing for a statistic of no kind, an empty mask or a figure or text that does not
 * fit. CountMask and CountDigits let a count's mask grow with its figure's digits.
 */
#include "MaskedFigures.h"

#include <algorithm>
#include <numeric>
#include <vector>

namespace {

enum TFigureKind { fkCount, fkDate, fkDecimal };

// Statistics of no kind have no figure, so both conversions refuse them.
std::optional<TFigureKind> KindOf(TStatIndex Index) {
  switch (Index) {
    case siWorldPresentPeople: case siVintraPresentPeople: return fkCount;
    case siWorldPresentDate: case siVintraPresentDate: return fkDate;
    case siVintraGrowthPerSecond: return fkDecimal;
    default: return std::nullopt;
  }
}

using TParts = std::vector<AnsiString>;

bool IsDigits(const AnsiString& Text) {
  return std::all_of(Text.begin(), Text.end(), [](AnsiChar c) { return c >= '0' && c <= '9'; });
}

// Any character from 0x80 up makes the whole text unusable: the fields hold only 8-bit digits and
// separators.
std::optional<AnsiString> Ascii(const WideString& Text) {
  AnsiString s;
  for (WideChar c : Text) {
    if (c >= 0x80) return std::nullopt;
    s += static_cast<AnsiChar>(c);
  }
  return s;
}

AnsiString Without(AnsiString Text, AnsiChar C) {
  Text.erase(std::remove(Text.begin(), Text.end(), C), Text.end());
  return Text;
}

// Always gives at least one part: an empty text gives one empty part, and "1/2" gives "1" and "2".
TParts Split(const AnsiString& Text, AnsiChar Separator) {
  TParts parts(1);
  for (AnsiChar c : Text) {
    if (c == Separator) parts.emplace_back();
    else parts.back() += c;
  }
  return parts;
}

AnsiString TrimLeft(const AnsiString& Text, AnsiChar C) {
  const size_t first = Text.find_first_not_of(C);
  return first == AnsiString::npos ? AnsiString() : Text.substr(first);
}

AnsiString TrimRight(const AnsiString& Text, AnsiChar C) {
  return Text.substr(0, Text.find_last_not_of(C) + 1);  // npos + 1 == 0
}

AnsiString Trim(const AnsiString& Text, AnsiChar C) { return TrimRight(TrimLeft(Text, C), C); }

// Pads with zeros, not blanks. A text longer than Width comes back whole, so callers check widths
// first.
AnsiString PadLeft(const AnsiString& Text, size_t Width) {
  return AnsiString(Width - std::min(Width, Text.size()), '0') + Text;
}

AnsiString PadRight(const AnsiString& Text, size_t Width) {
  return Text + AnsiString(Width - std::min(Width, Text.size()), '0');
}

// A number's digits without leading zeros; "0" for none.
AnsiString Significant(const AnsiString& Digits) {
  const AnsiString s = TrimLeft(Digits, '0');
  return s.empty() ? AnsiString("0") : s;
}

// Puts a comma before each group of three digits counted from the right: "1234567" has 7 digits,
// so a comma goes before index 1 and index 4, giving "1,234,567".
AnsiString Grouped(const AnsiString& Digits) {
  AnsiString text;
  for (size_t i = 0; i < Digits.size(); ++i) {
    if (i > 0 && (Digits.size() - i) % 3 == 0) text += ',';
    text += Digits[i];
  }
  return text;
}

// The input places of each run between the mask's literals, as Text shows them.
TParts Fields(const TEditMask& Mask, const AnsiString& Text) {
  // The text is read through the mask's Format, and only non-literal positions go into a field; a
  // new field starts after each literal.
  const AnsiString shown = Mask.Format(Text);
  TParts fields;
  bool open = false;
  for (size_t i = 0; i < Mask.Size(); ++i) {
    if (!Mask.IsLiteral(i) && !open) fields.emplace_back();
    open = !Mask.IsLiteral(i);
    if (open) fields.back() += shown[i];
  }
  return fields;
}

std::vector<size_t> FieldWidths(const TEditMask& Mask) {
  std::vector<size_t> widths;
  for (const AnsiString& field : Fields(Mask, Mask.Blanks(0, Mask.Size())))
    widths.push_back(field.size());
  return widths;
}

// ------------------------------------------------ figure into the input places
// Each gives the characters of all input places in order, fields of Widths.

std::optional<AnsiString> CountInputs(const AnsiString& Figure,
                                      const std::vector<size_t>& Widths) {
  // Commas may stand anywhere, and leading zeros take no place. "7,500" in ten places becomes
  // "0000007500". "0" trims to nothing and gives all zeros.
  const AnsiString digits = Without(Figure, ',');
  const size_t places = std::accumulate(Widths.begin(), Widths.end(), size_t(0));
  const AnsiString number = TrimLeft(digits, '0');
  if (digits.empty() || !IsDigits(digits) || number.size() > places) return std::nullopt;
  return PadLeft(number, places);
}

std::optional<AnsiString> DateInputs(const AnsiString& Figure,
                                     const std::vector<size_t>& Widths) {
  // Needs as many parts as the mask has fields. Each part may be shorter than its field and is
  // zero-padded, so "3" in a field of two becomes "03". The last part must fill its field exactly.
  const TParts parts = Split(Figure, '/');
  if (parts.size() != Widths.size()) return std::nullopt;
  AnsiString inputs;
  for (size_t i = 0; i < parts.size(); ++i) {
    const size_t width = Widths[i];
    const bool year = i + 1 == parts.size();
    if (parts[i].empty() || !IsDigits(parts[i]) || parts[i].size() > width ||
        (year && parts[i].size() != width))
      return std::nullopt;
    inputs += PadLeft(parts[i], width);
  }
  return inputs;
}

std::optional<AnsiString> DecimalInputs(const AnsiString& Figure,
                                        const std::vector<size_t>& Widths) {
  // A figure without a point gets an empty fraction. Either side may be empty but not both, since
  // an empty part counts as digits: ".5" is read as 0.5.
  TParts parts = Split(Without(Figure, ','), '.');
  if (parts.size() == 1) parts.emplace_back();
  if (parts.size() != 2 || Widths.size() != 2 || parts[0].size() + parts[1].size() == 0 ||
      !IsDigits(parts[0]) || !IsDigits(parts[1]))
    return std::nullopt;
  // "1.50" with widths 3 and 4 trims to "1" and "5", giving "001" followed by "5000".
  const AnsiString whole = TrimLeft(parts[0], '0'), fraction = TrimRight(parts[1], '0');
  if (whole.size() > Widths[0] || fraction.size() > Widths[1]) return std::nullopt;
  return PadLeft(whole, Widths[0]) + PadRight(fraction, Widths[1]);
}

// ---------------------------------------------------- edit text into a figure

std::optional<AnsiString> CountFigure(const TParts& Fields, AnsiChar Blank) {
  AnsiString digits;
  for (const AnsiString& field : Fields) digits += field;
  // Only blanks before or after the digits are dropped; a blank between digits makes the text no
  // figure. "__12345678" gives "12,345,678", and all zeros give "0".
  digits = Trim(digits, Blank);
  if (digits.empty() || !IsDigits(digits)) return std::nullopt;
  return Grouped(Significant(digits));
}

std::optional<AnsiString> DateFigure(const TParts& Fields, AnsiChar Blank) {
  AnsiString figure;
  for (size_t i = 0; i < Fields.size(); ++i) {
    const bool year = i + 1 == Fields.size();
    // The year is not trimmed, so a blank in it refuses the text. The other fields are zero-padded
    // back to their width.
    const AnsiString part = year ? Fields[i] : Trim(Fields[i], Blank);
    if (part.empty() || !IsDigits(part)) return std::nullopt;
    if (i > 0) figure += '/';
    figure += PadLeft(part, Fields[i].size());
  }
  return figure;
}

std::optional<AnsiString> DecimalFigure(const TParts& Fields, AnsiChar Blank) {
  if (Fields.size() != 2) return std::nullopt;
  const AnsiString whole = Trim(Fields[0], Blank), fraction = Trim(Fields[1], Blank);
  if (whole.size() + fraction.size() == 0 || !IsDigits(whole) || !IsDigits(fraction))
    return std::nullopt;
  // The point is written only if a nonzero fraction digit remains: "__1" with "5000" gives "1.5",
  // and "__1" with "0000" gives "1".
  const AnsiString shortFraction = TrimRight(fraction, '0');
  return Significant(whole) + (shortFraction.empty() ? AnsiString() : "." + shortFraction);
}

}  // namespace

std::optional<AnsiString> FigureEditText(TStatIndex Index, const WideString& Figure,
                                         const TEditMask& Mask) {
  const std::optional<TFigureKind> kind = KindOf(Index);
  const std::optional<AnsiString> figure = Ascii(Figure);
  if (!kind || !figure || Mask.Empty()) return std::nullopt;
  const std::vector<size_t> widths = FieldWidths(Mask);
  std::optional<AnsiString> inputs;
  switch (*kind) {
    case fkCount: inputs = CountInputs(*figure, widths); break;
    case fkDate: inputs = DateInputs(*figure, widths); break;
    case fkDecimal: inputs = DecimalInputs(*figure, widths); break;
  }
  if (!inputs) return std::nullopt;
  return Placed(Mask, *inputs);
}

std::optional<WideString> EditTextFigure(TStatIndex Index, const AnsiString& EditText,
                                         const TEditMask& Mask) {
  const std::optional<TFigureKind> kind = KindOf(Index);
  if (!kind || Mask.Empty()) return std::nullopt;
  const TParts fields = Fields(Mask, EditText);
  std::optional<AnsiString> figure;
  switch (*kind) {
    case fkCount: figure = CountFigure(fields, Mask.Blank()); break;
    case fkDate: figure = DateFigure(fields, Mask.Blank()); break;
    case fkDecimal: figure = DecimalFigure(fields, Mask.Blank()); break;
  }
  if (!figure) return std::nullopt;
  return AnsiToWide(*figure);
}

AnsiString InputsOf(const TEditMask& Mask, const AnsiString& EditText) {
  AnsiString inputs;
  for (const AnsiString& field : Fields(Mask, EditText)) inputs += field;
  return inputs;
}

AnsiString Placed(const TEditMask& Mask, const AnsiString& Inputs) {
  // Starts from the mask's blank text. Inputs beyond the input places are dropped, and places past
  // the end of Inputs keep their blanks.
  AnsiString text = Mask.Blanks(0, Mask.Size());
  for (size_t i = 0, k = 0; i < Mask.Size() && k < Inputs.size(); ++i)
    if (!Mask.IsLiteral(i)) text[i] = Inputs[k++];
  return text;
}

AnsiString CountMask(const AnsiString& Mask, size_t Places) {
  // Replaces the mask from its first '0' up to its first ';' with Places grouped zeros; 12 places
  // give "000,000,000,000". A mask with no '0' before the ';' comes back unchanged.
  const size_t first = Mask.find('0'), end = Mask.find(';');
  if (first == AnsiString::npos || first > end) return Mask;
  return Mask.substr(0, first) + Grouped(AnsiString(Places, '0')) +
         (end == AnsiString::npos ? AnsiString() : Mask.substr(end));
}

size_t CountDigits(const WideString& Figure) {
  const std::optional<AnsiString> figure = Ascii(Figure);
  if (!figure) return 0;
  const AnsiString digits = Without(*figure, ',');
  // Counts significant digits only: "0012" gives 2, and "0" gives 1. Any text that is not digits
  // and commas gives 0.
  return digits.empty() || !IsDigits(digits) ? 0 : Significant(digits).size();
}
