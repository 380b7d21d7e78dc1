/*
 * Checks the defaults of a new implementation and how it adds and finds binding tables and
 * operators. AddBindingTable puts a running number into the table's name, while the lookups go by
 * target name. The root table is not stored as such: it is whichever table's target name equals
 * the implementation's root binding name.
 */
#include <cstdlib>
#include <cstring>
#include <string>

#include "FbxBindingTestSupport.h"
#include "vuvuvu/geometry/FbxBindingTable.h"
#include "vuvuvu/scenegraph/FbxDocument.h"

namespace vuvuvu {
namespace {

using ImplementationTest = BindingTest;

// The number after the last blank of a table's name.
int NameNumber(const FbxObject* table) {
    // A table named "root 12" gives 12, and a name without a blank gives -1.
    const char* blank = std::strrchr(table->GetName(), ' ');
    return blank ? std::atoi(blank + 1) : -1;
}

TEST_F(ImplementationTest, NewImplementationTargetsMentalRay) {
    FbxImplementation* implementation = FbxImplementation::Create(mManager, "impl");
    EXPECT_EQ(Text(implementation->ShaderLanguage()), "MentalRaySL");
    EXPECT_EQ(Text(implementation->RenderAPI()), "MentalRay");
    EXPECT_EQ(Text(implementation->ShaderLanguageVersion()), "");
    EXPECT_EQ(Text(implementation->RenderAPIVersion()), "");
    EXPECT_EQ(Text(implementation->RootBindingName()), "");
    EXPECT_TRUE(implementation->ConstantsProperty().IsValid());
    // The root binding name starts empty and there are no tables yet, so no root table is found.
    EXPECT_EQ(implementation->RootBindingTable(), nullptr);
    EXPECT_EQ(implementation->FindBindingOperator("nothing"), nullptr);
    EXPECT_EQ(FbxImplementation::CreateInContainer(nullptr, "impl"), nullptr);
}

TEST_F(ImplementationTest, AddedTablesAreNumberedAcrossImplementations) {
    FbxImplementation* first = FbxImplementation::Create(mManager, "first");
    FbxImplementation* second = FbxImplementation::Create(mManager, "second");
    FbxBindingTable* a = first->AddBindingTable("root", "shader");
    FbxBindingTable* b = second->AddBindingTable("root", "shader");
    FbxBindingTable* c = first->AddBindingTable("lights", "");
    // rfind with position 0 can match only at the start, which makes this a prefix test.
    EXPECT_EQ(std::string(a->GetName()).rfind("root ", 0), 0u);
    // Compared with the first table's number, since the test does not fix where counting starts;
    // the step over to the second implementation shows that both share one count.
    EXPECT_EQ(NameNumber(b), NameNumber(a) + 1);
    EXPECT_EQ(NameNumber(c), NameNumber(a) + 2);
    EXPECT_EQ(Text(a->TargetName()), "root");
    EXPECT_EQ(Text(a->TargetType()), "shader");

    EXPECT_EQ(first->FindBindingTable("root"), a);
    EXPECT_EQ(first->FindBindingTable("lights"), c);
    EXPECT_EQ(second->FindBindingTable("lights"), nullptr);
    // Holding a table for the target "root" is not enough; the root binding name has to be set.
    EXPECT_EQ(first->RootBindingTable(), nullptr);
    const FbxCharString lights("lights");
    first->RootBindingName().SetValueTyped(&lights, FbxValueType::String, false);
    EXPECT_EQ(first->RootBindingTable(), c);
}

TEST_F(ImplementationTest, TablesJoinTheImplementationsDocument) {
    FbxDocument* document = FbxDocument::Create(mManager, "document");
    FbxImplementation* implementation = FbxImplementation::CreateInContainer(document, "impl");
    FbxBindingTable* table = implementation->AddBindingTable("root", "");
    EXPECT_EQ(table->FindOwningDocument(), document);
    EXPECT_TRUE(implementation->IsSourceObject(table));

    // Without a document of its own, the implementation has none to pass on to the table.
    FbxImplementation* loose = FbxImplementation::Create(mManager, "loose");
    EXPECT_EQ(loose->AddBindingTable("root", "")->FindOwningDocument(), nullptr);
}

TEST_F(ImplementationTest, FindsOperatorsByTargetName) {
    FbxImplementation* implementation = FbxImplementation::Create(mManager, "impl");
    FbxBindingOperator* op = Operator("AddOp", {}, "sum");
    implementation->AttachSourceObject(op);
    EXPECT_EQ(implementation->FindBindingOperator("sum"), op);
    // The lookup is case-sensitive, and the table lookup below does not see operators.
    EXPECT_EQ(implementation->FindBindingOperator("Sum"), nullptr);
    EXPECT_EQ(implementation->FindBindingTable("sum"), nullptr);
}

}  // namespace
}  // namespace vuvuvu
