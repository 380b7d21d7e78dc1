// The scene extras that group, select or describe other objects: exclusive collections
// and display layers, selection nodes and sets, audio clips and layers, environments,
// metadata, scene references and the manager's libraries.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/base/files/FbxTempFolder.h"
#include "vuvuvu/base/text/FbxLocalizationTable.h"
#include "vuvuvu/objects/FbxDataTypeRegistry.h"
#include "vuvuvu/objects/FbxObjectManager.h"
#include "vuvuvu/objects/FbxOwnedManager.h"
#include "vuvuvu/objects/FbxPropertyFlagSet.h"
#include "vuvuvu/objects/FbxRefPathRegistry.h"
#include "vuvuvu/rigging/FbxAudio.h"
#include "vuvuvu/rigging/FbxAudioLayer.h"
#include "vuvuvu/rigging/FbxDisplayLayer.h"
#include "vuvuvu/rigging/FbxEnvironment.h"
#include "vuvuvu/rigging/FbxLibrary.h"
#include "vuvuvu/rigging/FbxObjectMetaData.h"
#include "vuvuvu/rigging/FbxSceneReference.h"
#include "vuvuvu/rigging/FbxSelectionNode.h"
#include "vuvuvu/rigging/FbxSelectionSet.h"
#include "vuvuvu/scenegraph/FbxVideo.h"
#include "vuvuvu/scenegraph/internal/FbxPropertyDeclare.h"

namespace vuvuvu {
namespace {

// Holds a manager and no scene: the objects under test are created directly on the manager, and
// tests that need a container make their own. What a test leaves behind is left to the manager's
// teardown.
class FbxSceneExtrasTest : public ::testing::Test {
protected:
    void SetUp() override { mManager = FbxObjectManager::Create(); }
    void TearDown() override { mManager->Destroy(); }

    FbxObjectManager* mManager = nullptr;
};

// One expected registry row. A null type name or subtype is compared as empty text, whereas a null
// prefix skips the comparison altogether.
struct ClassRowCase {
    const char* className;
    const char* parentName;
    const char* typeName;  // null: none
    const char* subtype;   // null: none
    const char* prefix;    // null: none of its own (a parent's may show)
};

TEST_F(FbxSceneExtrasTest, ClassesAreRegisteredWithTheirRows) {
    const ClassRowCase cases[] = {
        {"FbxEnvironment", "FbxObject", "KFbxEnvironment", nullptr, "KFbxEnvironment::"},
        {"FbxObjectMetaData", "FbxObject", "ObjectMetaData", "ObjectMetaData", "ObjectMetaData::"},
        {"FbxCollectionExclusive", "FbxCollection", "CollectionExclusive", nullptr, "CollectionExclusive::"},
        {"FbxLibrary", "FbxDocument", nullptr, nullptr, nullptr},
        {"FbxContainer", "FbxObject", "Container", "Container", "Container::"},
        {"FbxContainerTemplate", "FbxObject", "Container", "ContainerTemplate", nullptr},
        {"FbxSceneReference", "FbxObject", "SceneReference", "SceneReference", "SceneReference::"},
        {"FbxSelectionSet", "FbxCollection", "Collection", "SelectionSet", "SelectionSet::"},
        {"FbxSelectionNode", "FbxObject", "SelectionNode", nullptr, "SelectionNode::"},
        {"FbxDisplayLayer", "FbxCollectionExclusive", "CollectionExclusive", "DisplayLayer",
         "DisplayLayer::"},
        {"FbxAudioLayer", "FbxCollection", "AudioLayer", nullptr, "AudioLayer::"},
        {"FbxAudio", "FbxMediaClip", "Audio", "Clip", "Audio::"},
        {"FbxCallback", "FbxObject", nullptr, nullptr, nullptr},
        {"FbxEmbeddedFileCallback", "FbxCallback", nullptr, nullptr, nullptr},
    };
    // A std::string must not be built from a null pointer, so null becomes "". The comparison
    // therefore does not tell a missing text from an empty one.
    auto text = [](const char* value) { return std::string(value ? value : ""); };
    for (const ClassRowCase& c : cases) {
        SCOPED_TRACE(c.className);
        const FbxClassHandle handle = FbxObjectManager::FindClassByName(c.className);
        // Stops the test at an unknown class, as the lines below read the row through this handle.
        ASSERT_TRUE(handle);
        // Parents are compared as handles found by name, so the rows together also pin longer
        // chains: FbxDisplayLayer under FbxCollectionExclusive under FbxCollection.
        EXPECT_EQ(handle.Parent(), FbxObjectManager::FindClassByName(c.parentName));
        EXPECT_EQ(text(handle.FileTypeName(false)), text(c.typeName));
        EXPECT_EQ(text(handle.Subtype()), text(c.subtype));
        // A class without a prefix of its own may answer with an inherited one, so no value is
        // expected for it.
        if (c.prefix) {
            EXPECT_EQ(text(handle.NamePrefix()), text(c.prefix));
        }
    }
    // The callback base exists only through its subclass.
    EXPECT_EQ(mManager->CreateObjectOfClass(FbxObjectManager::FindClassByName("FbxCallback"), "c"), nullptr);
    // Creating by class handle works for an ordinary class, which shows that the null above comes
    // from the callback base and not from the call.
    EXPECT_NE(mManager->CreateObjectOfClass(FbxEnvironment::ClassId, "env"), nullptr);
}

// --- Exclusive collections and display layers ---

TEST_F(FbxSceneExtrasTest, AnObjectSitsOnOneDisplayLayerAtMost) {
    // Three kinds of collection compete for the same object: two display layers, a plain
    // collection and a plain exclusive collection.
    FbxObject* cube = FbxObject::Create(mManager, "cube");
    FbxDisplayLayer* first = FbxDisplayLayer::Create(mManager, "first");
    FbxDisplayLayer* second = FbxDisplayLayer::Create(mManager, "second");
    FbxCollection* plain = FbxCollection::Create(mManager, "plain");
    FbxCollectionExclusive* exclusive = FbxCollectionExclusive::Create(mManager, "exclusive");

    // A plain collection holding the object does not count.
    EXPECT_TRUE(plain->AttachMember(cube));
    EXPECT_TRUE(first->AddMember(cube));
    // False also when the layer itself already holds the object, so the result alone does not tell
    // "already here" from "taken by another layer".
    EXPECT_FALSE(first->AddMember(cube));
    EXPECT_FALSE(second->AddMember(cube));
    // A refused add leaves no trace: the second layer stays empty and the first still counts its
    // member once.
    EXPECT_EQ(second->GetMemberCount(), 0);
    EXPECT_EQ(first->GetMemberCount(), 1);
    // A display layer is an exclusive collection, so it stops a plain exclusive one too;
    // the exclusive class is the collection's own.
    EXPECT_FALSE(exclusive->AddMember(cube));
    FbxObject* sphere = FbxObject::Create(mManager, "sphere");
    EXPECT_TRUE(exclusive->AddMember(sphere));
    // The rule is not symmetric. A display layer looks for other display layers, so a plain
    // exclusive collection holding the sphere does not stop it; in the reverse order, as with the
    // cube above, the exclusive collection refuses.
    EXPECT_TRUE(first->AddMember(sphere));
    // Once off the first layer, the object may join another.
    EXPECT_TRUE(first->DetachMember(cube));
    EXPECT_TRUE(second->AddMember(cube));
    EXPECT_FALSE(first->AddMember(nullptr));
}

TEST_F(FbxSceneExtrasTest, NewDisplayLayerIsShownUnfrozenGrey) {
    FbxObject* container = FbxObject::Create(mManager, "container");
    FbxDisplayLayer* layer = FbxDisplayLayer::CreateInContainer(container, "layer");
    ASSERT_NE(layer, nullptr);
    // Creating in a container connects the layer to it as a source, with no separate call.
    EXPECT_TRUE(container->IsSourceObject(layer));
    // Without a container there is nothing to attach to, so no layer is made.
    EXPECT_EQ(FbxDisplayLayer::CreateInContainer(nullptr, "none"), nullptr);
    // The accessors return properties, so the defaults are read through the helper with the value
    // type each property holds.
    EXPECT_TRUE(FbxReadProperty<bool>(layer->Show(), FbxValueType::Bool));
    EXPECT_FALSE(FbxReadProperty<bool>(layer->Freeze(), FbxValueType::Bool));
    EXPECT_FALSE(FbxReadProperty<bool>(layer->LODBox(), FbxValueType::Bool));
    // The default colour is 0.8 in each of the three channels, and it is compared exactly because
    // no arithmetic has touched it.
    const FbxVec4 color = FbxReadVectorProperty(layer->Color());
    EXPECT_EQ(color.X(), 0.8);
    EXPECT_EQ(color.Y(), 0.8);
    EXPECT_EQ(color.Z(), 0.8);
}

// --- Selection nodes and sets ---

TEST_F(FbxSceneExtrasTest, SelectionSetSortsItsMembersInConnectionOrder) {
    FbxSelectionSet* set = FbxSelectionSet::Create(mManager, "set");
    FbxObject* meshA = FbxObject::Create(mManager, "a");
    FbxSelectionNode* node = FbxSelectionNode::Create(mManager, "node");
    FbxObject* meshB = FbxObject::Create(mManager, "b");
    // The selection node is put between the two plain objects, so sorting by type and keeping the
    // connection order are both visible. The cast gives the braced list a single element type.
    for (FbxObject* member : {meshA, static_cast<FbxObject*>(node), meshB}) set->AttachMember(member);

    FbxDynArray<FbxSelectionNode*> nodes;
    FbxDynArray<FbxObject*> objects;
    objects.Append(set);  // appended to, never cleared
    // Splits the members in two: selection nodes go to the first array, other objects to the
    // second.
    set->CollectMembers(nodes, objects);
    ASSERT_EQ(nodes.Count(), 1);
    EXPECT_EQ(nodes[0], node);
    // The set placed there beforehand plus the two plain members makes 3; the selection node is
    // not among them.
    ASSERT_EQ(objects.Count(), 3);
    EXPECT_EQ(objects[0], set);
    EXPECT_EQ(objects[1], meshA);
    EXPECT_EQ(objects[2], meshB);
    EXPECT_EQ(set->SelectionSetAnnotation().GetStringValue(), FbxCharString(""));
}

TEST_F(FbxSceneExtrasTest, SelectionNodeLeavesItsSetWhenItsObjectLeavesIt) {
    FbxSelectionSet* set = FbxSelectionSet::Create(mManager, "set");
    FbxSelectionNode* node = FbxSelectionNode::Create(mManager, "node");
    FbxObject* mesh = FbxObject::Create(mManager, "mesh");
    // A new node belongs to no set and selects nothing, so both queries must cope with having no
    // connections.
    EXPECT_FALSE(node->IsInSet());
    EXPECT_EQ(node->GetSelectedObject(), nullptr);
    // The selected object is a source of the node, and the node in turn is a member of the set.
    // The rest of the test cuts the first link and watches the second.
    ASSERT_TRUE(node->AttachSourceObject(mesh));
    ASSERT_TRUE(set->AttachMember(node));
    EXPECT_EQ(node->GetSelectedObject(), mesh);
    // Each component list receives its own number, so a list that was shared or mixed up with
    // another would show a wrong value.
    for (int32_t c = 0; c < FbxSelectionNode::eComponentCount; ++c)
        node->ComponentList(FbxSelectionNode::Component(c)).Append(c);
    // The polygon list is reached here by its named accessor and must be the one filled under
    // component 2.
    EXPECT_EQ(node->PolygonIndices()[0], 2);

    // Leaving any other destination changes nothing.
    FbxObject* other = FbxObject::Create(mManager, "other");
    ASSERT_TRUE(mesh->RootProperty().ConnectDestinationObject(other, 0));
    // The object leaves a destination that is not the node, so the node must keep its place in the
    // set.
    ASSERT_TRUE(mesh->RootProperty().DisconnectDestinationObject(other));
    EXPECT_TRUE(set->HasMember(node));

    // Cutting the object's link to the node is what makes the node leave its set; nothing is
    // called on the node or the set.
    ASSERT_TRUE(mesh->RootProperty().DisconnectDestinationObject(node));
    EXPECT_FALSE(set->HasMember(node));
    // The node has left the set but has not been destroyed: the manager still knows it, and it now
    // selects nothing.
    EXPECT_TRUE(mManager->IsRegistered(node));
    EXPECT_EQ(node->GetSelectedObject(), nullptr);
}

// --- Audio ---

TEST_F(FbxSceneExtrasTest, NewAudioClipHasSilentAnimatableVolume) {
    FbxAudio* audio = FbxAudio::Create(mManager, "sound");
    const FbxPropertyRef volume = audio->Volume();
    ASSERT_TRUE(volume.IsValid());
    EXPECT_EQ(volume.GetDouble(), 0.0);
    EXPECT_TRUE(volume.TestFlag(eFbxPropertyAnimatable));
    // The volume is not a direct child of the root property but sits in the "AnimFX" group, which
    // matters to code that looks it up by name.
    EXPECT_EQ(volume.GetParent().GetName(), FbxCharString("AnimFX"));
    // Found by name straight under the root property, unlike the volume.
    EXPECT_EQ(
        FbxReadProperty<double>(audio->RootProperty().FindChildByName("PlaySpeed", FbxNameMatch::eExact),
                                FbxValueType::Number),
        0.0);
    EXPECT_EQ(FbxReadProperty<int32_t>(audio->BitRate(), FbxValueType::Integer), 0);
    EXPECT_EQ(FbxReadProperty<uint8_t>(audio->Channels(), FbxValueType::UByte), 0);
    // A second clip gets a group of its own.
    FbxAudio* other = FbxAudio::Create(mManager, "other");
    EXPECT_TRUE(other->Volume().IsValid());
    // Different tables show that the two clips do not share one effects group.
    EXPECT_NE(other->Volume().GetTable(), volume.GetTable());
}

TEST_F(FbxSceneExtrasTest, ResetRebuildsTheAudioEffectsAndKeepsTheOriginals) {
    FbxAudio* audio = FbxAudio::Create(mManager, "sound");
    // Format and file name describe where the clip came from and must survive the reset; the
    // values set after them must not.
    audio->SetOriginalFormat(7);
    audio->SetOriginalFilename("take.wav");
    // The properties get values other than their defaults, as a reset that did nothing would
    // otherwise go unnoticed.
    FbxWriteProperty(audio->BitRate(), FbxValueType::Integer, int32_t(320));
    FbxWriteProperty(audio->Channels(), FbxValueType::UByte, uint8_t(2));
    const double loud = 0.75;
    ASSERT_TRUE(audio->Volume().SetValueTyped(&loud, FbxValueType::Number, false));
    // Cleared so that the reset has to restore the flag as well as the value.
    audio->Volume().SetFlag(eFbxPropertyAnimatable, false);
    // A stray child of the group goes with it.
    FbxPropertyRef::CreateChildWithLabel(audio->AnimFX(), "Extra", FbxNumberDataType, "");

    audio->Reset();
    // The volume is fetched again after the reset rather than kept from before, because the group
    // that holds it is rebuilt.
    EXPECT_EQ(audio->Volume().GetDouble(), 0.0);
    EXPECT_TRUE(audio->Volume().TestFlag(eFbxPropertyAnimatable));
    EXPECT_FALSE(audio->AnimFX().FindChildByName("Extra", FbxNameMatch::eExact).IsValid());
    // Properties outside the effects group return to their defaults too: 320 and 2 both go back to
    // 0.
    EXPECT_EQ(FbxReadProperty<int32_t>(audio->BitRate(), FbxValueType::Integer), 0);
    EXPECT_EQ(FbxReadProperty<uint8_t>(audio->Channels(), FbxValueType::UByte), 0);
    // Reset leaves these two members as they were set.
    EXPECT_EQ(audio->GetOriginalFormat(), 7);
    EXPECT_EQ(audio->GetOriginalFilename(), FbxCharString("take.wav"));
}

TEST_F(FbxSceneExtrasTest, AudioCopiesOnlyFromAudio) {
    FbxAudio* audio = FbxAudio::Create(mManager, "sound");
    FbxAudio* source = FbxAudio::Create(mManager, "source");
    source->SetOriginalFilename("from.wav");
    // A video has an original file name as well, so a copy that ignored the class would bring
    // "video.png" across.
    FbxVideo* video = FbxVideo::Create(mManager, "video");
    video->SetOriginalFilename("video.png");
    // The class does not match, so nothing is taken and the name stays empty. The copy from
    // another clip further down shows that the same call works when the classes agree.
    audio->CopyFrom(*video);
    EXPECT_EQ(audio->GetOriginalFilename(), FbxCharString(""));
    audio->CopyFrom(*source);
    EXPECT_EQ(audio->GetOriginalFilename(), FbxCharString("from.wav"));
}

TEST_F(FbxSceneExtrasTest, AudioLayerHoldsClipsWithItsDefaults) {
    FbxAudioLayer* layer = FbxAudioLayer::Create(mManager, "layer");
    FbxAudio* audio = FbxAudio::Create(mManager, "sound");
    // The clip becomes an ordinary member of the layer, found again at index 0.
    EXPECT_TRUE(layer->AttachMember(audio));
    EXPECT_EQ(layer->GetMember(0), audio);
    EXPECT_EQ(layer->Volume().GetDouble(), 0.0);
    EXPECT_TRUE(layer->Volume().TestFlag(eFbxPropertyAnimatable));
    // Volume can be animated by default while mute cannot, so the flag is set per property and not
    // for the layer as a whole.
    EXPECT_FALSE(layer->Mute().TestFlag(eFbxPropertyAnimatable));
    const FbxVec4 color = FbxReadVectorProperty(layer->Color());
    EXPECT_EQ(color.X(), 0.8);
    EXPECT_FALSE(FbxReadProperty<bool>(layer->Solo(), FbxValueType::Bool));
}

// --- Environment, metadata, scene references ---

TEST_F(FbxSceneExtrasTest, PlainExtrasCarryNoPropertiesOfTheirOwn) {
    // Created through its class handle, which returns the base type, so the loop below treats both
    // extras as plain objects.
    FbxObject* environment = mManager->CreateObjectOfClass(FbxEnvironment::ClassId, "env");
    FbxObjectMetaData* metaData = FbxObjectMetaData::Create(mManager, "meta");
    for (FbxObject* object : {environment, static_cast<FbxObject*>(metaData)}) {
        // Creation by handle can yield null, so the pointer is checked before its properties are
        // read.
        ASSERT_NE(object, nullptr);
        // A root property without a first child means that neither class declares properties of
        // its own.
        EXPECT_FALSE(object->RootProperty().GetFirstChild().IsValid()) << object->GetName();
    }
}

TEST_F(FbxSceneExtrasTest, NewSceneReferenceIsUnloadedAtDepthZero) {
    FbxSceneReference* reference = FbxSceneReference::Create(mManager, "ref");
    // Addresses are taken so the loop visits the reference's own properties without copying them.
    for (const FbxPropertyRef* text :
         {&reference->ReferenceFilePath(), &reference->ReferenceNameSpace(), &reference->ReferenceNodeName(),
          &reference->ProxyManagerName(), &reference->ProxyTag()}) {
        // Validity is checked separately, since empty text alone would not prove that the property
        // exists.
        EXPECT_TRUE(text->IsValid());
        EXPECT_EQ(text->GetStringValue(), FbxCharString(""));
    }
    for (const FbxPropertyRef* flag : {&reference->IsLoaded(), &reference->IsLocked(),
                                       &reference->IsOriginalProxy(), &reference->IsActiveProxy()}) {
        // The four state flags start off together; loading, locking and the proxy states are all
        // things that happen later.
        EXPECT_FALSE(FbxReadProperty<bool>(*flag, FbxValueType::Bool));
    }
    EXPECT_EQ(FbxReadProperty<int32_t>(reference->ReferenceDepth(), FbxValueType::Integer), 0);
}

// --- Libraries ---

TEST_F(FbxSceneExtrasTest, EveryManagerHoldsItsThreeLibraries) {
    FbxLibrary* root = mManager->GetRootLibrary();
    FbxLibrary* system = mManager->GetSystemLibrary();
    FbxLibrary* user = mManager->GetUserLibrary();
    ASSERT_NE(root, nullptr);
    ASSERT_NE(system, nullptr);
    ASSERT_NE(user, nullptr);
    // Names are compared as exact text, so a change in wording or spacing would fail here.
    EXPECT_STREQ(root->GetName(), "Fbx Libraries");
    EXPECT_STREQ(system->GetName(), "Fbx System Libraries");
    // The run of three spaces is part of the name and has to be kept by code that looks the
    // library up by it.
    EXPECT_STREQ(user->GetName(), "Fbx User   Libraries");
    // The system and user libraries are sources of the root library, so both can be reached from
    // it.
    EXPECT_TRUE(root->IsSourceObject(system));
    EXPECT_TRUE(root->IsSourceObject(user));
    // The root library is the top of its tree: no document owns it.
    EXPECT_EQ(root->FindOwningDocument(), nullptr);
    for (FbxLibrary* library : {root, system, user})
        EXPECT_TRUE(library->IsSystemLibrary()) << library->GetName();
    // A second manager has libraries of its own; each goes with its manager.
    FbxOwnedManager second(FbxObjectManager::Create());
    ASSERT_NE(second->GetRootLibrary(), nullptr);
    EXPECT_NE(second->GetRootLibrary(), root);
    // Destroys the second manager ahead of the fixture's, to show that its libraries go without
    // disturbing those of the first.
    second.reset();
    EXPECT_EQ(mManager->GetRootLibrary(), root);
}

TEST_F(FbxSceneExtrasTest, NewLibraryIsNoSystemLibraryWithTheAssetPrefix) {
    FbxLibrary* library = FbxLibrary::Create(mManager, "lib");
    EXPECT_FALSE(library->IsSystemLibrary());
    // The prefix has a default, so a library that was never configured still has a name to look
    // for its translation files by.
    EXPECT_EQ(library->GetLocalizationPrefix(), FbxCharString("FBXASSET"));
    // Prefix and system flag are properties of the library's document info rather than members of
    // the library, so the test changes them there.
    const FbxPropertyRef prefix =
        library->GetInfo()->RootProperty().FindChildByName("LocalizationPrefix", FbxNameMatch::eExact);
    const FbxCharString mine("MyAssets");
    ASSERT_TRUE(prefix.SetValueTyped(&mine, FbxValueType::String, false));
    // The new prefix shows at once, so the getter follows the property instead of a value kept
    // from creation.
    EXPECT_EQ(library->GetLocalizationPrefix(), mine);
    const FbxPropertyRef system =
        library->GetInfo()->RootProperty().FindChildByName("SystemLibrary", FbxNameMatch::eExact);
    const bool on = true;
    ASSERT_TRUE(system.SetValueTyped(&on, FbxValueType::Bool, false));
    // The same holds for the system flag: setting the property is enough to make this a system
    // library.
    EXPECT_TRUE(library->IsSystemLibrary());
    // Libraries nest: a library can itself be the container, and the inner one becomes its source.
    FbxLibrary* inner = FbxLibrary::CreateInContainer(library, "inner");
    ASSERT_NE(inner, nullptr);
    EXPECT_TRUE(library->IsSourceObject(inner));
    EXPECT_EQ(FbxLibrary::CreateInContainer(nullptr, "none"), nullptr);
}

TEST_F(FbxSceneExtrasTest, LibraryTranslatesThroughTheXliffFileOfItsPrefix) {
    testing_support::TempFolder folder;
    // The file name starts with the library's prefix, followed by the language and the extension.
    // Inside, the unit's id is the lookup key and the target text is the translation.
    folder.Write("MyAssets-en.xlf",
                 "<xliff><file source-language=\"en\"><body>"
                 "<trans-unit id=\"asset.cube\"><source>Cube</source><target>Wuerfel</target></trans-unit>"
                 "</body></file></xliff>");
    // Found by prefix and extension only.
    folder.Write("Other-en.xlf", "<xliff/>");
    // The library finds its files through the manager's registered paths, so the folder must be
    // registered before the first lookup. The rest of the test depends on it, hence the ASSERT.
    ASSERT_TRUE(mManager->GetRefPathRegistry()->AddNamedPath("assets", folder.Path().c_str()));
    FbxLibrary* library = FbxLibrary::Create(mManager, "lib");
    const FbxCharString prefix("MyAssets");
    // Set before the first translation, so that the table is looked up under "MyAssets" and not
    // under the default prefix.
    library->GetInfo()
        ->RootProperty()
        .FindChildByName("LocalizationPrefix", FbxNameMatch::eExact)
        .SetValueTyped(&prefix, FbxValueType::String, false);

    const FbxCharString found = library->FindLocalizationFolder("MyAssets");
    // Position 0 means that the result begins with the temporary folder's path; what may follow
    // it, such as a separator, is left open.
    EXPECT_EQ(std::string(found.Text()).find(folder.Path().string()), 0u) << found.Text();
    // A prefix that no file carries gives an empty path.
    EXPECT_EQ(library->FindLocalizationFolder("Missing"), FbxCharString(""));

    // The first translation comes before the table is asked for directly, so it has to load the
    // table by itself. The id finds the target text, not the source text "Cube" and not the
    // default passed in.
    EXPECT_EQ(library->TranslateText("asset.cube", "default"), FbxCharString("Wuerfel"));
    // An id the table does not know is translated as every object translates it.
    EXPECT_EQ(library->TranslateText("asset.none", "default"), FbxCharString("default"));
    FbxLocalizationTable* table = library->LocalizationTable();
    // Checked first because the next line reads the table through this pointer.
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->FilePrefix(), FbxCharString("MyAssets"));
    // The same table, not loaded again.
    EXPECT_EQ(library->LocalizationTable(), table);
    // The manager's lookups see it until the library goes.
    EXPECT_STREQ(mManager->LookupLocalizedText("asset.cube", "default"), "Wuerfel");
    // Destroying the library withdraws its table from the manager, so the same id that gave
    // "Wuerfel" a moment ago falls back to the default text.
    FbxObject::Destroy(library);
    EXPECT_STREQ(mManager->LookupLocalizedText("asset.cube", "default"), "default");
}

}  // namespace
}  // namespace vuvuvu
