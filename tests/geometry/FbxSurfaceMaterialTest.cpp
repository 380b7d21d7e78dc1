/*
 * Checks the material classes: the properties each one declares and their order, the default
 * values and flags, the shading model text, attachment to a node, and copying. Expected property
 * lists are built up along the inheritance chain, with the plain material's names first, then the
 * Lambert ones, then the Phong ones. Objects are created through the fixture's manager, and values
 * are read back through typed property access. A property added, moved or given another default in
 * the classes has to be matched in the tables here.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "FbxGeometryTestSupport.h"
#include "vuvuvu/base/containers/FbxCharString.h"
#include "vuvuvu/geometry/FbxSurfacePhong.h"
#include "vuvuvu/objects/FbxPropertyFlagSet.h"
#include "vuvuvu/scenegraph/FbxNode.h"

namespace vuvuvu {
namespace {

using MaterialTest = GeometryTest;

// Whole vectors are compared against these three tables, so a reordered, missing or extra property
// fails as well as a misspelt one.
const std::vector<std::string> kMaterialNames = {"ShadingModel", "MultiLayer"};
const std::vector<std::string> kLambertNames = {"EmissiveColor",
                                                "EmissiveFactor",
                                                "AmbientColor",
                                                "AmbientFactor",
                                                "DiffuseColor",
                                                "DiffuseFactor",
                                                "Bump",
                                                "NormalMap",
                                                "BumpFactor",
                                                "TransparentColor",
                                                "TransparencyFactor",
                                                "DisplacementColor",
                                                "DisplacementFactor",
                                                "VectorDisplacementColor",
                                                "VectorDisplacementFactor"};
const std::vector<std::string> kPhongNames = {"SpecularColor", "SpecularFactor", "ShininessExponent",
                                              "ReflectionColor", "ReflectionFactor"};

// Appends the parts in the order given, so a base class's names must be passed before those of the
// derived class. The list holds pointers, which avoids copying each table into it.
std::vector<std::string> Join(std::initializer_list<const std::vector<std::string>*> parts) {
    std::vector<std::string> all;
    for (const auto* part : parts) all.insert(all.end(), part->begin(), part->end());
    return all;
}

// Returns a std::string so that the text outlives the local FbxCharString and EXPECT_EQ compares
// contents, not pointers.
std::string ShadingModelOf(const FbxSurfaceMaterial& material) {
    FbxCharString text;
    material.ShadingModel().GetValueTyped(&text, FbxValueType::String);
    return text.Text();
}

TEST_F(MaterialTest, DeclarationOrderAndShadingModelPerClass) {
    FbxSurfaceMaterial* plain = FbxSurfaceMaterial::Create(mManager, "plain");
    FbxSurfaceLambert* lambert = FbxSurfaceLambert::Create(mManager, "lambert");
    FbxSurfacePhong* phong = FbxSurfacePhong::Create(mManager, "phong");
    // A second of each reads its defaults from the class template.
    FbxSurfacePhong* secondPhong = FbxSurfacePhong::Create(mManager, "phong2");
    FbxSurfaceLambert* secondLambert = FbxSurfaceLambert::Create(mManager, "lambert2");
    // ASSERT ends the test here on a null object, since the checks below dereference these
    // pointers.
    ASSERT_TRUE(plain && lambert && phong && secondPhong && secondLambert);

    EXPECT_EQ(PropertyNames(*plain), kMaterialNames);
    EXPECT_EQ(PropertyNames(*lambert), Join({&kMaterialNames, &kLambertNames}));
    EXPECT_EQ(PropertyNames(*phong), Join({&kMaterialNames, &kLambertNames, &kPhongNames}));
    // Compared with the first Phong, whose order was just checked against the tables, so a failure
    // here alone means that first and later instances differ.
    EXPECT_EQ(PropertyNames(*secondPhong), PropertyNames(*phong));

    EXPECT_EQ(ShadingModelOf(*plain), "Unknown");
    EXPECT_EQ(ShadingModelOf(*lambert), "Lambert");
    EXPECT_EQ(ShadingModelOf(*secondLambert), "Lambert");
    EXPECT_EQ(ShadingModelOf(*phong), "Phong");
    EXPECT_EQ(ShadingModelOf(*secondPhong), "Phong");
    // Looking up a Phong name on a Lambert gives a reference that is not valid, which shows that
    // derived properties do not reach the base class.
    EXPECT_FALSE(Property(*lambert, "SpecularColor").IsValid());
    EXPECT_STREQ(plain->GetNameWithPrefix().Text(), "Material::plain");
}

// One expected property per row; the test below reads the value in the way isColor selects.
struct DefaultCase {
    const char* name;
    double x;
    double y;
    double z;  // a number's value is x alone
    // True reads three doubles as a Vector, false reads one double as a Number.
    bool isColor;
    bool animatable;
};

TEST_F(MaterialTest, DefaultsAndFlags) {
    const DefaultCase cases[] = {
        {"EmissiveColor", 0, 0, 0, true, true},
        {"EmissiveFactor", 1, 0, 0, false, true},
        {"AmbientColor", 0.2, 0.2, 0.2, true, true},
        {"AmbientFactor", 1, 0, 0, false, true},
        {"DiffuseColor", 0.8, 0.8, 0.8, true, true},
        {"DiffuseFactor", 1, 0, 0, false, true},
        {"Bump", 0, 0, 0, true, false},
        {"NormalMap", 0, 0, 0, true, false},
        {"BumpFactor", 1, 0, 0, false, false},
        {"TransparentColor", 0, 0, 0, true, true},
        {"TransparencyFactor", 0, 0, 0, false, true},
        {"DisplacementColor", 0, 0, 0, true, false},
        {"DisplacementFactor", 1, 0, 0, false, false},
        {"VectorDisplacementColor", 0, 0, 0, true, false},
        {"VectorDisplacementFactor", 1, 0, 0, false, false},
        {"SpecularColor", 0.2, 0.2, 0.2, true, true},
        {"SpecularFactor", 1, 0, 0, false, true},
        {"ShininessExponent", 20, 0, 0, false, true},
        {"ReflectionColor", 0, 0, 0, true, true},
        {"ReflectionFactor", 1, 0, 0, false, true},
    };
    // The result is not kept: this object only makes the next one a later instance of its class,
    // and that one is checked.
    FbxSurfacePhong::Create(mManager, "first");
    FbxSurfacePhong* phong = FbxSurfacePhong::Create(mManager, "second");
    for (const DefaultCase& c : cases) {
        SCOPED_TRACE(c.name);
        const FbxPropertyRef property = Property(*phong, c.name);
        ASSERT_TRUE(property.IsValid());
        // All rows must carry the declared flag, while the animatable flag varies by row:
        // BumpFactor lacks it and TransparencyFactor has it.
        EXPECT_TRUE(property.TestFlag(eFbxPropertyDeclared));
        EXPECT_EQ(property.TestFlag(eFbxPropertyAnimatable), c.animatable);
        if (c.isColor) {
            // No row expects -1, so a read that reports success without writing fails here.
            // Starting at 0 would hide that for the many colors whose default is 0.
            double value[3] = {-1, -1, -1};
            ASSERT_TRUE(property.GetValueTyped(value, FbxValueType::Vector));
            EXPECT_EQ(value[0], c.x);
            EXPECT_EQ(value[1], c.y);
            EXPECT_EQ(value[2], c.z);
        } else {
            double value = -1;
            ASSERT_TRUE(property.GetValueTyped(&value, FbxValueType::Number));
            EXPECT_EQ(value, c.x);
        }
    }
    // Starts as the opposite of the expected default, so the check passes only if the read stores
    // a value.
    bool multiLayer = true;
    phong->MultiLayer().GetValueTyped(&multiLayer, FbxValueType::Bool);
    EXPECT_FALSE(multiLayer);
    EXPECT_FALSE(phong->ShadingModel().TestFlag(eFbxPropertyAnimatable));
    // NormalMap and Bump share the same default and flags, so only the name can tell whether the
    // two accessors are swapped.
    EXPECT_STREQ(phong->NormalMap().GetNameText(), "NormalMap");
    EXPECT_STREQ(phong->Bump().GetNameText(), "Bump");
}

TEST_F(MaterialTest, EveryKindCountsAsANodeMaterial) {
    FbxNode* node = FbxNode::Create(mManager, "node");
    FbxSurfacePhong* phong = FbxSurfacePhong::Create(mManager, "phong");
    FbxSurfaceLambert* lambert = FbxSurfaceLambert::Create(mManager, "lambert");
    // Inheritance is checked across more than one step: a Phong counts as a Lambert and also as a
    // plain material.
    EXPECT_TRUE(phong->GetClassHandle().Inherits(FbxSurfaceLambert::ClassId));
    EXPECT_TRUE(phong->GetClassHandle().Inherits(FbxSurfaceMaterial::ClassId));
    // AddMaterial returns the index of the new material, 0 and then 1, and the lookup by name must
    // give that same index.
    EXPECT_EQ(node->AddMaterial(phong), 0);
    EXPECT_EQ(node->AddMaterial(lambert), 1);
    EXPECT_EQ(node->FindMaterialByName("lambert"), 1);

    // Made in a container: connected to it; no container, nothing made.
    FbxSurfaceMaterial* inNode = FbxSurfaceMaterial::CreateInContainer(node, "inNode");
    ASSERT_NE(inNode, nullptr);
    // Two materials were added by hand and the one created in the container connected itself,
    // which makes 3.
    EXPECT_EQ(node->MaterialCount(), 3);
    EXPECT_EQ(FbxSurfacePhong::CreateInContainer(nullptr, "none"), nullptr);
    EXPECT_EQ(FbxSurfaceMaterial::Create(nullptr, "none"), nullptr);
}

TEST_F(MaterialTest, CopyCarriesPropertyValues) {
    FbxSurfacePhong* source = FbxSurfacePhong::Create(mManager, "source");
    FbxSurfacePhong* copy = FbxSurfacePhong::Create(mManager, "copy");
    // Differs from the default of 20 seen in DefaultsAndFlags, so the copy can only show it if
    // CopyFrom carried the value over.
    const double shininess = 3.5;
    source->ShininessExponent().SetValueTyped(&shininess, FbxValueType::Number, false);
    copy->CopyFrom(*source);
    double value = 0;
    copy->ShininessExponent().GetValueTyped(&value, FbxValueType::Number);
    EXPECT_EQ(value, 3.5);
}

}  // namespace
}  // namespace vuvuvu
