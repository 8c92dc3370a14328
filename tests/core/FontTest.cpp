/*
 * Checks how a font turns sizes into heights and back, which names it keeps, and when it reports a
 * change, then the numeric values of some colours. Size and height are tied by the pixels per
 * inch, with 72 points to the inch, and results are held within the range of int.
 */
#include <gtest/gtest.h>

#include <climits>

#include "Platform.h"

TEST(Font, SizeSetsHeightFromPixelsPerInch) {
  struct Case {
    int ppi, size, height;
  };
  // Height is minus size times pixels per inch over 72, rounded: 8 * 96 / 72 is 10.67, giving -11.
  // INT_MIN at 72 would give 2147483648, one more than an int holds, so it stops at INT_MAX.
  const Case cases[] = {{96, 8, -11},
                        {96, 12, -16},
                        {100, 33, -46},
                        {120, 8, -13},
                        {96, 0, 0},
                        // Any ints, as a file may hold them: no overflow, no division by zero.
                        {72, INT_MIN, INT_MAX},
                        {72, INT_MAX, -INT_MAX},
                        {INT_MAX, INT_MAX, -INT_MAX},
                        {INT_MIN, INT_MAX, INT_MAX},
                        {0, 12, 0},
                        {-96, 12, 16}};
  for (const auto& c : cases) {
    TFont f;
    f.SetPixelsPerInch(c.ppi);
    f.SetSize(c.size);
    EXPECT_EQ(f.Height(), c.height) << c.ppi << " " << c.size;
  }
  TFont f;
  f.SetHeight(-11);
  // Back again: 11 * 72 / 96 is 8.25, which rounds to 8.
  EXPECT_EQ(f.Size(), 8);
  f.SetPixelsPerInch(120);  // changes nothing else
  EXPECT_EQ(f.Height(), -11);
  f.SetPixelsPerInch(0);
  EXPECT_EQ(f.Size(), 0);
  f.SetPixelsPerInch(1);
  f.SetHeight(INT_MIN);
  EXPECT_EQ(f.Size(), INT_MAX);
}

// A control shows any height its font is given, the extremes included, at a bounded pixel size.
TEST(Font, ControlsTakeExtremeHeights) {
  TForm form(nullptr);
  auto* edit = new TEdit(&form);
  edit->SetParent(&form);
  // The font has to report the height as given, whatever size the widget is drawn at.
  for (const int h : {INT_MAX, INT_MIN, INT_MAX / 4 + 1, -TFont::MaxHeight, 0, 1}) {
    edit->Font().SetHeight(h);
    EXPECT_EQ(edit->Font().Height(), h);
  }
}

TEST(Font, NameKeepsThirtyOneCharactersAndIgnoresEmpty) {
  TFont f;
  EXPECT_EQ(f.Name(), "MS Sans Serif");
  f.SetName("");
  EXPECT_EQ(f.Name(), "MS Sans Serif");
  f.SetName("No Such Face Installed");
  EXPECT_EQ(f.Name(), "No Such Face Installed");
  f.SetName(std::string(40, 'x'));
  EXPECT_EQ(f.Name(), std::string(31, 'x'));
  // Thirty plus two makes 32 characters, so one of the two is dropped. The limit counts
  // characters: the kept name is 32 bytes long.
  f.SetName(std::string(30, 'x') + "\xC3\xA9\xC3\xA9");  // multi-byte characters are not split
  EXPECT_EQ(f.Name(), std::string(30, 'x') + "\xC3\xA9");
}

TEST(Font, ChangesNotifyOnlyOnRealChanges) {
  TFont f;
  int changes = 0;
  f.OnChange = [&] { ++changes; };
  // These two are the values a new font already has, so nothing is reported.
  f.SetHeight(-11);
  f.SetColor(clWindowText);
  EXPECT_EQ(changes, 0);
  f.SetStyle({fsBold, fsItalic});
  f.SetColor(clRed);
  EXPECT_EQ(changes, 2);
  TFont g;
  g.Assign(f);
  EXPECT_TRUE(g == f);
  EXPECT_TRUE(g.Style().Contains(fsItalic));
  EXPECT_FALSE(g.Style().Contains(fsUnderline));
}

TEST(Color, SystemColoursHaveTheTopBitSet) {
  // As an unsigned number this is 0x80000005: the top bit, then a small index, which makes the int
  // negative.
  EXPECT_EQ(clWindow, -2147483643);
  EXPECT_EQ(clWindowText, -2147483640);
  EXPECT_EQ(clBtnFace, -2147483633);
  // Blue is in the high byte and red in the low one, so aqua is 0xFFFF00 and red 0x0000FF.
  EXPECT_EQ(clAqua, 0xFFFF00);
  EXPECT_EQ(ColorToRGB(clRed), 0x0000FFu);
}
