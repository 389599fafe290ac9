// A small XML reader with namespaces, enough for application manifests:
// elements, attributes, text, comments, processing instructions and the five
// named entities and character references. No DTD, no CDATA.
#pragma once
#include <map>
#include <optional>
#include <string>
#include <vector>

struct XmlElement {
    std::string ns;   // the namespace URI, "" for none
    std::string name; // the local name
    // Unprefixed attributes by name; prefixed ones as "{uri}name". Namespace
    // declarations are not attributes.
    std::map<std::string, std::string> attributes;
    std::string text; // the element's own text, entities replaced
    std::vector<XmlElement> children;

    // The children named `name` in namespace `ns`.
    std::vector<const XmlElement*> Children(const std::string& uri, const std::string& local) const;
    // The value of attribute `key`, "" when absent.
    std::string Attribute(const std::string& key) const;
};

// The document's root element; nullopt with the reason in `error` when the
// text is not well-formed or uses an undeclared prefix.
std::optional<XmlElement> ParseXml(const std::string& text, std::string* error);
