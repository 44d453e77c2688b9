// The payloads of the bar code editor's WIFI and Contact tabs, read back,
// and the evaluated-text markup and byte cut it shows and stores.
#include "ui/assistants/BarCodePayloads.h"

#include <gtest/gtest.h>

// Checks the free functions behind the payload tabs by comparing their results with literal bytes.
// Building turns a field struct into one WIFI or MECARD text. Parsing works on a struct the caller
// passes in: a key that is present overwrites its field, a missing key leaves it alone, and text
// of another kind returns false and resets the struct. The last two tests cover the markup for
// codes that do not print and the cut at a byte limit.
TEST(BarCodePayloads, WifiPayloadsAsBuilt)
{
    const struct
    {
        WifiPayloadFields fields;
        QByteArray payload;
    } cases[] = {
        // A password typed before "no password" was chosen stays out.
        { { "Shop", "secret", 2, true }, "WIFI:S:Shop;T:nopass;H:true;;" },
        { { "Shop", "pa55", 1, false }, "WIFI:S:Shop;P:pa55;T:WEP;;" },
        { { "", "pa55", 0, false }, "WIFI:S:;P:pa55;T:WPA;;" },
        { { "Shop", "", 0, false }, "WIFI:S:Shop;T:WPA;;" },
        { { "Caf\u00e9", "", 7, false }, "WIFI:S:Caf\xc3\xa9;T:nopass;;" },
        // Written as typed: the ";" splits the name on the next reading.
        { { "a;b", "", 0, false }, "WIFI:S:a;b;T:WPA;;" },
        { { "", "", 1, true }, "" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.payload.toStdString());
        EXPECT_EQ(BuildWifiPayload(c.fields), c.payload);
    }
}

TEST(BarCodePayloads, ContactPayloadsAsBuilt)
{
    ContactPayloadFields doe;
    doe.lastName = "Doe";
    ContactPayloadFields ann;
    ann.firstName = "Ann";
    // Each record extends a copy of an earlier one, so "all" ends up with every field and shows
    // the full order: N, ADR, TEL, EMAIL, NOTE, URL.
    ContactPayloadFields annDoe = ann;
    annDoe.lastName = "Doe";
    annDoe.phone = "123";
    ContactPayloadFields all = annDoe;
    all.address = "1 Road";
    all.email = "a@b.c";
    all.note = "Shop";
    all.url = "http://x";
    ContactPayloadFields phoneOnly;
    phoneOnly.phone = "9";

    EXPECT_EQ(BuildContactPayload(doe), QByteArray("MECARD:N:Doe,;;"));
    // The comma stays when the last name is missing; without it "Ann" would be read back as the
    // last name.
    EXPECT_EQ(BuildContactPayload(ann), QByteArray("MECARD:N:,Ann;;"));
    EXPECT_EQ(BuildContactPayload(annDoe), QByteArray("MECARD:N:Doe,Ann;TEL:123;;"));
    EXPECT_EQ(BuildContactPayload(all),
        QByteArray("MECARD:N:Doe,Ann;ADR:1 Road;TEL:123;EMAIL:a@b.c;NOTE:Shop;URL:http://x;;"));
    // With neither name set the whole N entry is left out, not written empty.
    EXPECT_EQ(BuildContactPayload(phoneOnly), QByteArray("MECARD:TEL:9;;"));
    EXPECT_TRUE(BuildContactPayload({}).isEmpty());

    ContactPayloadFields read;
    ASSERT_TRUE(ParseContactPayload(BuildContactPayload(all), read));
    EXPECT_EQ(read, all);
}

TEST(BarCodePayloads, WifiReadingKeepsFieldsWithoutTheirKey)
{
    WifiPayloadFields fields { "old", "kept", 0, true };
    // T comes before S here, so the order of the keys does not matter. Password and hidden have no
    // key and keep "kept" and true.
    ASSERT_TRUE(ParseWifiPayload("WIFI:T:WEP;S:Shop;;", fields));
    EXPECT_EQ(fields, (WifiPayloadFields { "Shop", "kept", 1, true }));

    // The name ends at the first ";", and the leftover "b" has no key and is dropped. The unknown
    // type "odd" sets 0, which shows because the previous reading left 1.
    ASSERT_TRUE(ParseWifiPayload("WIFI:S:a;b;T:odd;H:false;;", fields));
    EXPECT_EQ(fields.ssid, QStringLiteral("a"));
    EXPECT_EQ(fields.authType, 0);
    EXPECT_FALSE(fields.hidden);

    ASSERT_TRUE(ParseWifiPayload(BuildWifiPayload({ "Shop", "pw", 2, true }), fields));
    EXPECT_EQ(fields.authType, 2);
    EXPECT_TRUE(fields.hidden);

    // Ordinary text is no payload: the fields clear.
    WifiPayloadFields other { "x", "y", 2, true };
    EXPECT_FALSE(ParseWifiPayload("hello", other));
    EXPECT_EQ(other, WifiPayloadFields {});
}

TEST(BarCodePayloads, ContactReadingSplitsNamesAndClearsOnOtherText)
{
    ContactPayloadFields fields;
    fields.note = "kept";
    // A third name part and the unknown key X are ignored, and the note keeps its value because
    // the text has no NOTE.
    ASSERT_TRUE(ParseContactPayload("MECARD:N:Doe,Ann,Extra;TEL:1;X:2;;", fields));
    EXPECT_EQ(fields.lastName, QStringLiteral("Doe"));
    EXPECT_EQ(fields.firstName, QStringLiteral("Ann"));
    EXPECT_EQ(fields.phone, QStringLiteral("1"));
    EXPECT_EQ(fields.note, QStringLiteral("kept"));

    // The other payload kind counts as foreign text too, so even the note kept above is cleared.
    EXPECT_FALSE(ParseContactPayload("WIFI:S:x;;", fields));
    EXPECT_EQ(fields, ContactPayloadFields {});
}

TEST(BarCodePayloads, EvaluatedTextMarksCodesThatDoNotPrint)
{
    // Neighbouring codes share one font element. Line feed and carriage return pass unmarked, but
    // a tab is marked. The literal before "b" is split because "b" would otherwise be taken as
    // another hex digit of the escape.
    const struct
    {
        QString text;
        QString markup;
    } cases[] = {
        { QStringLiteral("a\x1f"), QStringLiteral("a<font color='red'>\\x1f</font>") },
        { QStringLiteral("\x05\x1f"
                         "b"),
            QStringLiteral("<font color='red'>\\x05\\x1f</font>b") },
        { QStringLiteral("<x>"), QStringLiteral("&lt;x&gt;") },
        { QStringLiteral("1\n2\r"), QStringLiteral("1\n2\r") },
        { QStringLiteral("\t"), QStringLiteral("<font color='red'>\\x09</font>") },
        { QString(), QString() },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.markup.toStdString());
        EXPECT_EQ(EvaluatedTextMarkup(c.text), c.markup);
    }
}

TEST(BarCodePayloads, CutsFallBeforeAMultiByteCharacter)
{
    const QByteArray euro = "\xe2\x82\xac"; // three bytes
    // "ab" plus the euro sign is five bytes. Limits 3 and 4 fall inside the sign, so the cut moves
    // back to 2; limit 5 keeps everything. If the first character does not fit, nothing is left.
    const struct
    {
        QByteArray bytes;
        int limit;
        QByteArray cut;
    } cases[] = {
        { QByteArray(4001, 'a'), 4000, QByteArray(4000, 'a') },
        { "ab" + euro, 3, "ab" },
        { "ab" + euro, 4, "ab" },
        { "ab" + euro, 5, "ab" + euro },
        { euro, 2, "" },
        { "abc", 0, "" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.limit);
        EXPECT_EQ(CutUtf8(c.bytes, c.limit), c.cut);
    }
}
