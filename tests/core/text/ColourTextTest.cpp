/*
 * Checks the text form of colours in both directions. Formatting gives alpha, red, green and blue
 * as eight hex digits; parsing also takes shorter forms and leaves the colour untouched when the
 * text has another shape.
 */
#include "core/text/ColourText.h"

#include <QColor>

#include <gtest/gtest.h>

namespace {

TEST(ColourText, FormatsAlphaRedGreenBlueInUpperCase)
{
    EXPECT_EQ(FormatColourText(QColor(255, 0, 0, 128)), "#80FF0000");
    EXPECT_EQ(FormatColourText(QColor(0x12, 0xab, 0xcd)), "#FF12ABCD");
}

TEST(ColourText, ParsesTheFourHashForms)
{
    struct Case {
        const char* text;
        QColor expected;
    };
    // In the short forms a digit becomes the high half of its byte, so F gives F0 and not FF.
    // Without alpha digits the colour is opaque. A character that is no hex digit counts as 0:
    // #G12x gives alpha 0, red 0x10, green 0x20 and blue 0.
    const Case cases[] = {
        { "#80FF0000", QColor(255, 0, 0, 128) },
        { "#12abcd", QColor(0x12, 0xab, 0xcd, 255) },
        { "#F08", QColor(0xF0, 0x00, 0x80, 255) },
        { "#8F08", QColor(0xF0, 0x00, 0x80, 0x80) },
        { "#0abc", QColor(0xA0, 0xB0, 0xC0, 0) },
        { "#G12x", QColor(0x10, 0x20, 0x00, 0x00) },
    };
    for (const Case& c : cases) {
        QColor colour(Qt::green);
        ParseColourText(c.text, colour);
        EXPECT_EQ(colour, c.expected) << c.text;
    }
}

TEST(ColourText, LeavesTheColourForOtherTexts)
{
    // Only 3, 4, 6 or 8 digits after a # are accepted. Starting from green makes an unwanted
    // change visible.
    for (const char* text : { "", "red", "FF0000", "#", "#12345", "#1234567890", "80FF0000" }) {
        QColor colour(Qt::green);
        ParseColourText(text, colour);
        EXPECT_EQ(colour, QColor(Qt::green)) << text;
    }
}

} // namespace
