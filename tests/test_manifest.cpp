// The programs' application manifest (src/resources/vrem.manifest) passes the
// checks the Windows file test applies to every shipped program, and the
// checks catch what Windows would quietly ignore: a setting in the wrong
// namespace, a missing fall-back, a code page. Also the XML reader under them.
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "WinResources.h"
#include "XmlTree.h"

namespace {

// Read once during static initialization, before any test runs; each parameterized case edits its
// own copy, so every case starts from the shipped text.
const std::string Manifest =
    ReadFileBytes(std::string(VREM_TEST_SOURCE_DIR) + "/../src/resources/vrem.manifest");

// Ends every fault with a newline, so no faults join to "" and a substring search covers all of
// them; {"a", "b"} gives "a\nb\n".
std::string Joined(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& line : lines) out += line + "\n";
    return out;
}

TEST(Manifest, OursPassesEveryCheck) {
    ASSERT_FALSE(Manifest.empty());
    // Comparing against "" rather than checking for emptiness prints every fault in the failure
    // message.
    EXPECT_EQ(Joined(ManifestFaults(Manifest)), "");
}

// One edit of the shipped manifest and the fault it must provoke; `what` names the case in test
// output.
struct Change {
    const char* what;
    const char* from; // replaced, first place only
    const char* to;
    const char* fault; // a part of the fault reported
};

// Googletest finds this through argument-dependent lookup, so failures name a case by its
// description instead of dumping the struct's bytes.
void PrintTo(const Change& change, std::ostream* out) {
    *out << change.what;
}

class ManifestChange : public ::testing::TestWithParam<Change> {};

TEST_P(ManifestChange, IsReported) {
    const Change& change = GetParam();
    std::string changed = Manifest;
    const size_t at = changed.find(change.from);
    // Stops the case when the searched text is gone from the manifest, since replace at npos would
    // throw.
    ASSERT_NE(at, std::string::npos) << change.from;
    changed.replace(at, std::string(change.from).size(), change.to);
    // The fault only has to appear somewhere in the joined report, so the wording around it may
    // change; the full report is printed when it is missing.
    EXPECT_NE(Joined(ManifestFaults(changed)).find(change.fault), std::string::npos)
        << Joined(ManifestFaults(changed));
}

// Each entry breaks one setting where its text first appears. Some drop a needed value: the two
// awareness values become one. Some add or change one: a code page, elevation, a 32-bit
// architecture. The last deletes the closing tag, so the file no longer parses and the report says
// so.
const Change Changes[] = {
    {"dpiAwareness in the 2005 namespace",
     R"(<dpiAwareness xmlns="http://schemas.microsoft.com/SMI/2016/WindowsSettings">)",
     R"(<dpiAwareness xmlns="http://schemas.microsoft.com/SMI/2005/WindowsSettings">)",
     "dpiAwareness"},
    {"no v2 awareness", "PerMonitorV2, PerMonitor", "PerMonitor", "dpiAwareness"},
    {"no per-monitor fall-back", "PerMonitorV2, PerMonitor", "PerMonitorV2", "dpiAwareness"},
    {"only system awareness", ">true/pm<", ">true<", "dpiAware true/pm"},
    {"settings outside the asm.v3 namespace",
     R"(<application xmlns="urn:schemas-microsoft-com:asm.v3">)", "<application>", "dpiAware"},
    {"a code page", "<windowsSettings>",
     R"(<windowsSettings><activeCodePage xmlns="http://schemas.microsoft.com/SMI/2019/WindowsSettings">UTF-8</activeCodePage>)",
     "activeCodePage"},
    {"elevation asked for", "asInvoker", "requireAdministrator", "asInvoker"},
    {"no Windows 10", "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}",
     "{00000000-0000-0000-0000-000000000000}", "Windows 10/11"},
    {"no Windows 7", "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}", "{35138b9a}", "Windows 7"},
    {"old common controls", R"(version="6.0.0.0")", R"(version="5.8.0.0")", "Common Controls"},
    {"common controls for 32-bit", R"(processorArchitecture="*")", R"(processorArchitecture="x86")",
     "Common Controls"},
    {"another root", R"(manifestVersion="1.0")", R"(manifestVersion="2.0")", "root"},
    {"an unclosed element", "</assembly>", "", "well-formed"},
};

INSTANTIATE_TEST_SUITE_P(Manifests, ManifestChange, ::testing::ValuesIn(Changes));

TEST(Xml, ResolvesNamespacesTextAndReferences) {
    std::string error;
    // The input carries a byte-order mark, a declaration, a comment, a default and a prefixed
    // namespace, a single-quoted attribute, and named, decimal and hex references.
    const auto root =
        ParseXml("\xEF\xBB\xBF<?xml version=\"1.0\"?>\n<!-- c -->\n"
                 "<a xmlns=\"urn:one\" xmlns:t=\"urn:two\" k='x &amp; y' t:k=\"&#65;&#x42;\">"
                 "<t:b>in &lt;two&gt;</t:b><b xmlns=\"urn:three\"><c/></b><b/> tail</a>\n",
                 &error);
    ASSERT_TRUE(root) << error;
    EXPECT_EQ(root->ns, "urn:one");
    EXPECT_EQ(root->name, "a");
    // The unprefixed attribute is found by its bare name because the default namespace does not
    // apply to attributes, while t:k is looked up as {namespace}local.
    EXPECT_EQ(root->Attribute("k"), "x & y");
    EXPECT_EQ(root->Attribute("{urn:two}k"), "AB");
    // text holds only the element's own character data, not its children's text.
    EXPECT_EQ(root->text, " tail");
    ASSERT_EQ(root->Children("urn:two", "b").size(), 1u);
    EXPECT_EQ(root->Children("urn:two", "b")[0]->text, "in <two>");
    const auto three = root->Children("urn:three", "b");
    ASSERT_EQ(three.size(), 1u);
    EXPECT_EQ(three[0]->Children("urn:three", "c").size(), 1u)
        << "the default namespace is inherited";
    // The three b children differ only by namespace, so each lookup matches one; the last b
    // inherits urn:one from the root.
    EXPECT_EQ(root->Children("urn:one", "b").size(), 1u);
}

TEST(Xml, RefusesWhatIsNotWellFormed) {
    const std::pair<const char*, std::string> cases[] = {
        {"empty", ""},
        {"only a comment", "<!-- -->"},
        {"mismatched end", "<a><b></a></b>"},
        {"unclosed", "<a><b/>"},
        {"undeclared prefix", "<p:a/>"},
        {"attribute twice", "<a k='1' k='2'/>"},
        {"unquoted attribute", "<a k=1/>"},
        {"two roots", "<a/><b/>"},
        {"document type", "<!DOCTYPE a [<!ENTITY e 'x'>]><a>&e;</a>"},
        {"unknown entity", "<a>&nbsp;</a>"},
        {"unterminated comment", "<a><!-- </a>"},
        {"character reference out of range", "<a>&#x110000;</a>"},
    };
    std::string deep;
    // 100 nested elements are expected to pass the reader's depth limit. This input is checked
    // apart from the table because its error must also contain the word "deep".
    for (int i = 0; i < 100; i++) deep += "<a>";
    for (int i = 0; i < 100; i++) deep += "</a>";
    for (const auto& [what, text] : cases) {
        std::string error;
        // Each case must both fail and say why.
        EXPECT_FALSE(ParseXml(text, &error)) << what;
        EXPECT_FALSE(error.empty()) << what;
    }
    std::string error;
    EXPECT_FALSE(ParseXml(deep, &error));
    EXPECT_NE(error.find("deep"), std::string::npos) << error;
}

} // namespace
