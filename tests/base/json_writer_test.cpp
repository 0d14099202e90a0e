// The program's JSON text form: escapes, sorted keys and separators.
#include "base/json_writer.h"

#include <QVariantMap>

#include <gtest/gtest.h>

namespace lexmera {
namespace {

// Each case pairs a value with the exact text toJsonText must give, so the strings fix the
// separators: ", " between list items and ": " after a key.
TEST(JsonWriter, StringsAndValues)
{
    struct Case
    {
        QVariant value;
        const char *json;
    };
    const Case cases[] = {
        {QString(), "\"\""},
        {QStringLiteral("say \"hi\"\\\n\t"), "\"say \\\"hi\\\"\\\\\\n\\t\""},
        {QString::fromUtf8("\xc3\xa9\xf0\x9d\x84\x9e"), "\"\\u00e9\\ud834\\udd1e\""},
        {QString(QChar(0x01)), "\"\\u0001\""},
        {QVariant(), "null"},
        {true, "true"},
        {qlonglong(-42), "-42"},
        {0.5, "0.5"},
        {QStringList{"a", "b"}, "[\"a\", \"b\"]"},
        {QVariantMap{{"b", 1}, {"a", QVariantList{QVariant(), false}}},
         "{\"a\": [null, false], \"b\": 1}"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(toJsonText(c.value).toStdString(), c.json);
    EXPECT_EQ(toJsonString("x").toStdString(), "\"x\"");
}

} // namespace
} // namespace lexmera
