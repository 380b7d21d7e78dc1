/*
 * Checks the order in which FbxXmlTreeVisit hands libxml2 nodes to a callback. Each test parses a
 * small document from memory and walks it with RecordElement, which appends element names to the
 * Walk passed as context. The string built up is then compared with the expected order, which is
 * why the elements have one-letter names.
 */
#include "vuvuvu/base/xml/FbxXmlTreeVisit.h"

#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <cstring>
#include <string>

namespace vuvuvu {
namespace {

struct Walk {
    std::string order;
    const char* prune = nullptr;
};

// The name is appended before the prune test, so a pruned element still shows while its
// descendants do not: pruning b gives "abefg". Other node types return true and leave no trace.
bool RecordElement(xmlNode* node, void* context) {
    auto* walk = static_cast<Walk*>(context);
    if (node->type != XML_ELEMENT_NODE) return true;
    const char* name = reinterpret_cast<const char*>(node->name);
    walk->order += name;
    return !(walk->prune && std::strcmp(name, walk->prune) == 0);
}

TEST(FbxXmlTreeVisitTest, VisitsDepthFirstInDocumentOrderAndPrunes) {
    const char xml[] = "<a><b><c/><d/></b><e><f/></e><g/></a>";
    xmlDoc* document = xmlReadMemory(xml, sizeof(xml) - 1, "walk.xml", nullptr, 0);
    ASSERT_NE(document, nullptr);
    xmlNode* root = xmlDocGetRootElement(document);
    const struct {
        const char* prune;
        const char* expected;
    } cases[] = {{nullptr, "abcdefg"}, {"b", "abefg"}, {"a", "a"}, {"f", "abcdefg"}};
    for (const auto& c : cases) {
        Walk walk;
        walk.prune = c.prune;
        FbxXmlTreeVisit(root, &RecordElement, &walk);
        EXPECT_EQ(walk.order, c.expected);
    }
    // A walk that starts inside the tree stays inside its subtree.
    Walk inner;
    // The text has no whitespace between tags, so the first child of a is b itself; its siblings e
    // and g must stay out.
    FbxXmlTreeVisit(root->children, &RecordElement, &inner);
    EXPECT_EQ(inner.order, "bcd");
    FbxXmlTreeVisit(nullptr, &RecordElement, &inner);
    xmlFreeDoc(document);
}

TEST(FbxXmlTreeVisitTest, EntityReferencesEndTheWalk) {
    // Without entity substitution the reference node keeps the declaration's
    // content as children; walking into them once never came back.
    const char xml[] = "<!DOCTYPE a [<!ENTITY x \"<y/>\">]><a><b>&x;</b><c/></a>";
    xmlDoc* document = xmlReadMemory(xml, sizeof(xml) - 1, "entity.xml", nullptr, XML_PARSE_NONET);
    ASSERT_NE(document, nullptr);
    Walk walk;
    FbxXmlTreeVisit(xmlDocGetRootElement(document), &RecordElement, &walk);
    // c comes after the reference, so it shows that the walk went on, and the missing y shows that
    // the entity's content was not recorded.
    EXPECT_EQ(walk.order, "abc");
    xmlFreeDoc(document);
}

}  // namespace
}  // namespace vuvuvu
