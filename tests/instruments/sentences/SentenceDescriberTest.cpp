/*
 * Checks two things about a describer: while one exists, each registered sentence type has a
 * channel, and sample lines give the expected text. One shared describer takes the sample lines in
 * turn.
 */
#include "tests/instruments/sentences/SentenceDescriber.h"

#include "instruments/sentences/NMEASentence.h"
#include "tests/instruments/sentences/SentenceTestSupport.h"

#include <gtest/gtest.h>

namespace {

// The recorded logs' expectations cover a new sentence type only when the
// describer listens to its class.
TEST(SentenceDescriber, ListensToEveryRegisteredSentenceType)
{
    const SentenceDescriber describer;
    int types = 0;
    for (CNMEASentenceType* type = CNMEASentenceType::First(); type; type = type->Next()) {
        EXPECT_NE(type->Channel(), nullptr) << type->Id();
        ++types;
    }
    // An empty list would let the loop pass without checking a thing.
    EXPECT_GT(types, 0);
}

TEST(SentenceDescriber, DescribesWhatALinePublishes)
{
    SentenceDescriber describer;
    const struct {
        std::string line;
        std::string description;
    } cases[] = {
        { ostrel::test::WithChecksum("$SDDBT,12.3,f,3.75,M,2.0,F"), "DBT depth=3.75" },
        { "$SDDBT,12.3,f,3.75,M,2.0,F*00", "dropped" },
        { ostrel::test::WithChecksum("$PVTQ,ACKALLALERTS"), "AcknowledgeNotifications" },
        { ostrel::test::WithChecksum("!AIVDM,2,1,3,A,53aDrE@2?u`U09Q`000l45>1A84@E80000000016=hN<873fN?SS4U3OQ1B0,0"),
            "partial" },
        { ostrel::test::WithChecksum("$GPXXX,1,2"), "dropped" },
    };
    // The second line is the first with another checksum, so "dropped" there also shows that no
    // depth is left over from the line before.
    for (const auto& c : cases)
        EXPECT_EQ(describer.Describe(c.line), c.description) << c.line;
}

} // namespace
