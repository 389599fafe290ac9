// The small XML reader (XmlTree.h).
#include "XmlTree.h"

#include <stdexcept>
#include <tuple>

namespace {

// Thrown for any text the parser refuses; only ParseXml catches it, turning it into the error
// message.
struct Malformed : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Element refuses depth above 64, the root being 0, which bounds the recursion.
constexpr int MaxDepth = 64;

// Prefix to namespace URI; "" is the default namespace.
using Scope = std::map<std::string, std::string>;

// Bytes from 0x80 up pass as they are, so UTF-8 names are accepted undecoded; digits, '-', '.' and
// ':' may follow but not start a name.
bool NameStart(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' ||
           static_cast<unsigned char>(c) >= 0x80;
}
bool NameChar(char c) {
    return NameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == ':';
}

// Appends the code point as UTF-8.
void AppendUtf8(std::string& out, unsigned long c) {
    // Example: 0xE9 gives C3 A9 (0xC0 | 3, then 0x80 | 0x29). Text only passes codes from 1 to
    // 0x10FFFF.
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | c >> 6);
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | c >> 12);
        out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | c >> 18);
        out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
        out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

class Parser {
  public:
    // Keeps a reference to text, which must outlive the parser; i_ is the read position every
    // method advances.
    explicit Parser(const std::string& text) : s_(text) {}

    XmlElement Document() {
        if (s_.compare(0, 3, "\xEF\xBB\xBF") == 0) i_ = 3;
        Misc();
        // A '<!' before the root, such as a document type, is refused.
        if (Starts("<!")) throw Malformed("a document type or CDATA");
        if (!Starts("<")) throw Malformed("no root element");
        // The root's scope starts with only the xml prefix bound.
        XmlElement root = Element(Scope{{"xml", "http://www.w3.org/XML/1998/namespace"}}, 0);
        Misc();
        if (i_ != s_.size()) throw Malformed("content after the root element");
        return root;
    }

  private:
    const std::string& s_;
    size_t i_ = 0;

    bool Starts(const char* what) const {
        return s_.compare(i_, std::string(what).size(), what) == 0;
    }
    void Expect(const char* what) {
        if (!Starts(what)) throw Malformed(std::string("expected '") + what + "'");
        i_ += std::string(what).size();
    }
    void Spaces() {
        while (i_ < s_.size() &&
               (s_[i_] == ' ' || s_[i_] == '\t' || s_[i_] == '\r' || s_[i_] == '\n'))
            i_++;
    }
    // Skips `open`...`close`.
    void Skip(const char* open, const char* close) {
        i_ += std::string(open).size();
        // The search starts after open, so '<!-->' does not close itself.
        const size_t end = s_.find(close, i_);
        if (end == std::string::npos) throw Malformed(std::string("no closing '") + close + "'");
        i_ = end + std::string(close).size();
    }
    // Whitespace, comments and processing instructions.
    void Misc() {
        // Loops because whitespace, comments and processing instructions may come in any order.
        for (;;) {
            Spaces();
            if (Starts("<!--"))
                Skip("<!--", "-->");
            else if (Starts("<?"))
                Skip("<?", "?>");
            else
                return;
        }
    }
    // Returns the name as written, prefix and colon included; Resolve splits it.
    std::string Name() {
        if (i_ >= s_.size() || !NameStart(s_[i_])) throw Malformed("expected a name");
        const size_t start = i_;
        while (i_ < s_.size() && NameChar(s_[i_])) i_++;
        return s_.substr(start, i_ - start);
    }
    // Text up to (not including) `stop`, its references replaced.
    std::string Text(char stop) {
        std::string out;
        // Stops before stop or '<' without consuming it, leaving the closing quote or the markup
        // to the caller.
        while (i_ < s_.size() && s_[i_] != stop && s_[i_] != '<') {
            if (s_[i_] != '&') {
                out += s_[i_++];
                continue;
            }
            const size_t end = s_.find(';', i_);
            // A reference with no ';' or more than 12 characters from '&' to ';' is refused.
            if (end == std::string::npos || end - i_ > 12) throw Malformed("a bad reference");
            const std::string ref = s_.substr(i_ + 1, end - i_ - 1);
            i_ = end + 1;
            static const std::map<std::string, char> Named = {
                {"amp", '&'}, {"lt", '<'}, {"gt", '>'}, {"quot", '"'}, {"apos", '\''}};
            if (auto named = Named.find(ref); named != Named.end()) {
                out += named->second;
                continue;
            }
            // '#x41' is read as hex and '#65' as decimal, both giving 'A'; '#x' alone reaches the
            // decimal check with digits 'x' and fails.
            const bool hex = ref.size() > 2 && ref[0] == '#' && ref[1] == 'x';
            const std::string digits = ref.substr(hex ? 2 : 1);
            if (ref.empty() || ref[0] != '#' || digits.empty() ||
                digits.find_first_not_of(hex ? "0123456789abcdefABCDEF" : "0123456789") !=
                    std::string::npos)
                throw Malformed("an unknown entity &" + ref + ";");
            const unsigned long code = std::stoul(digits, nullptr, hex ? 16 : 10);
            // Zero and values beyond the Unicode range are refused.
            if (code == 0 || code > 0x10FFFF) throw Malformed("a bad character reference");
            AppendUtf8(out, code);
        }
        return out;
    }
    // The namespace and local name of a qualified name.
    static std::pair<std::string, std::string> Resolve(const std::string& qname, const Scope& scope,
                                                       bool attribute) {
        // An unprefixed element takes the default namespace when one is declared; an unprefixed
        // attribute never does.
        const size_t colon = qname.find(':');
        if (colon == std::string::npos) {
            auto def = scope.find("");
            return {attribute || def == scope.end() ? "" : def->second, qname};
        }
        const std::string prefix = qname.substr(0, colon), local = qname.substr(colon + 1);
        auto uri = scope.find(prefix);
        // The prefix must be declared, both parts non-empty and the colon single: 'a:b:c' and ':x'
        // fail.
        if (uri == scope.end() || prefix.empty() || local.empty() ||
            local.find(':') != std::string::npos)
            throw Malformed("an undeclared prefix in " + qname);
        return {uri->second, local};
    }

    // scope is a copy, so declarations made on this element reach its descendants but not its
    // siblings.
    XmlElement Element(Scope scope, int depth) {
        if (depth > MaxDepth) throw Malformed("elements nested too deep");
        Expect("<");
        const std::string qname = Name();
        // Attributes are gathered first because a declaration may follow the attributes, or come
        // after the element name, that use its prefix.
        std::vector<std::pair<std::string, std::string>> raw;
        for (;;) {
            const size_t before = i_;
            Spaces();
            if (Starts("/>") || Starts(">")) break;
            // An unchanged i_ means no whitespace followed the name or the previous value.
            if (i_ == before) throw Malformed("no space before an attribute");
            const std::string key = Name();
            Spaces();
            Expect("=");
            Spaces();
            if (i_ >= s_.size() || (s_[i_] != '"' && s_[i_] != '\''))
                throw Malformed("unquoted value");
            const char quote = s_[i_++];
            std::string value = Text(quote);
            Expect(std::string(1, quote).c_str());
            // Duplicates are found by the name as written, before prefixes are resolved.
            for (const auto& [k, v] : raw)
                if (k == key) throw Malformed("attribute " + key + " twice");
            raw.emplace_back(key, value);
        }
        // xmlns sets the default namespace and xmlns:p binds p; an empty xmlns leaves unprefixed
        // elements here and below with no namespace.
        for (const auto& [key, value] : raw) {
            if (key == "xmlns") scope[""] = value;
            if (key.rfind("xmlns:", 0) == 0) scope[key.substr(6)] = value;
        }
        XmlElement element;
        std::tie(element.ns, element.name) = Resolve(qname, scope, false);
        for (const auto& [key, value] : raw) {
            if (key == "xmlns" || key.rfind("xmlns:", 0) == 0) continue;
            const auto [uri, local] = Resolve(key, scope, true);
            // With xmlns:a='u', a:k is stored as '{u}k' and a plain k as 'k'.
            element.attributes[uri.empty() ? local : "{" + uri + "}" + local] = value;
        }
        if (Starts("/>")) {
            i_ += 2;
            return element;
        }
        Expect(">");
        // Text between children is appended to element.text, whitespace kept.
        for (;;) {
            if (i_ >= s_.size()) throw Malformed("element " + qname + " is not closed");
            if (Starts("</")) {
                i_ += 2;
                // The closing name must match the opening one as written, prefix included.
                if (Name() != qname) throw Malformed("element " + qname + " closed by another");
                Spaces();
                Expect(">");
                return element;
            }
            if (Starts("<!--"))
                Skip("<!--", "-->");
            else if (Starts("<?"))
                Skip("<?", "?>");
            else if (Starts("<!"))
                throw Malformed("CDATA or a declaration inside an element");
            else if (Starts("<"))
                element.children.push_back(Element(scope, depth + 1));
            else
                element.text += Text('<');
        }
    }
};

} // namespace

// The pointers point into children and stay valid while this element lives and its children are
// not changed.
std::vector<const XmlElement*> XmlElement::Children(const std::string& uri,
                                                    const std::string& local) const {
    std::vector<const XmlElement*> found;
    for (const XmlElement& child : children)
        if (child.ns == uri && child.name == local) found.push_back(&child);
    return found;
}

// Keys take the form attributes are stored in: a plain name or '{uri}name'.
std::string XmlElement::Attribute(const std::string& key) const {
    auto found = attributes.find(key);
    return found == attributes.end() ? "" : found->second;
}

// error may be null; a refusal gives nullopt, with the parser's message or, for std::out_of_range,
// a fixed one.
std::optional<XmlElement> ParseXml(const std::string& text, std::string* error) {
    try {
        return Parser(text).Document();
    } catch (const Malformed& malformed) {
        if (error) *error = malformed.what();
        return std::nullopt;
    } catch (const std::out_of_range&) {
        if (error) *error = "a character reference out of range";
        return std::nullopt;
    }
}
