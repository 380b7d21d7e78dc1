/*
 * Clones an object together with the objects that feed it and wires the clones after the
 * originals' pattern. CloneObject fills an FbxCloneMap with the sources, dependent characters and
 * the object itself, then takes out deformation members, which a geometry's own clone re-creates.
 * CloneAndConnect walks the map twice: entries are duplicated first, then layer references and
 * connections are rebuilt by looking up clones, so the second pass needs the first one finished.
 * Each entry's request carries its clone, the connection modes and the marks that keep a reused
 * map from being wired twice.
 */
#include "vuvuvu/objects/FbxObjectCloner.h"

#include "vuvuvu/objects/FbxCloneParticipants.h"
#include "vuvuvu/objects/internal/FbxUpperClasses.h"

namespace vuvuvu {

namespace {

// Tests the object through its root property, id 0, with its runtime class. The filter handle must
// not be null; FbxCollectSourceObjects replaces a null one before it gets here.
bool Accepts(const FbxFilterHandle& filter, const FbxObject& object) {
    FbxFilterTarget target;
    target.table = object.GetPropertyTable();
    target.id = 0;
    target.ownerClass = object.GetRuntimeClassHandle();
    return filter->Test(target);
}

// Every property of the object, the root first, then its descendants in walk order.
template <typename Visit>
void ForEachProperty(const FbxObject& object, Visit visit) {
    // The step from the root starts the descendant walk and later steps continue it. An object
    // without a table has an invalid root, so nothing is visited.
    const FbxPropertyRef root = object.RootProperty();
    for (FbxPropertyRef property = root; property.IsValid();
         property = property.IsSameAs(root) ? root.GetFirstDescendant() : root.GetNextDescendant(property)) {
        visit(property);
    }
}

// The depth is at least 1; sources met at depth 1 are added but not entered.
int32_t CollectInto(FbxObjectSet& set, const FbxObject& object, const FbxFilterHandle& filter,
                    int32_t depth) {
    int32_t added = 0;
    // Called only for an object the set has just taken in, so loops of connections end and a
    // shared source is counted once. With depth 2, the direct sources are entered at depth 1, and
    // their own sources are added without going further.
    auto enter = [&](FbxObject* source) {
        ++added;
        if (depth > 1) added += CollectInto(set, *source, filter, depth - 1);
    };
    ForEachProperty(object, [&](const FbxPropertyRef& property) {
        const int32_t sources = property.GetSourceObjectCount(filter);
        for (int32_t i = 0; i < sources; ++i) {
            FbxObject* source = property.GetSourceObject(filter, i);
            if (set.Add(source)) enter(source);
        }
        const int32_t sourceProperties = property.GetSourcePropertyCount();
        for (int32_t i = 0; i < sourceProperties; ++i) {
            // When a property draws on another object's property, the owner is what gets
            // collected. This query takes no filter, so Accepts applies it here.
            FbxObject* owner = property.GetSourcePropertyAt(i).GetOwner();
            if (owner && !set.Contains(owner) && Accepts(filter, *owner) && set.Add(owner)) enter(owner);
        }
    });
    return added;
}

bool InList(const FbxDynArray<FbxObject*>& list, const FbxObject* object) {
    for (const FbxObject* item : list) {
        if (item == object) return true;
    }
    return false;
}

bool ChannelFeedsGeometry(const FbxObject& channel) {
    const FbxObject* blendShape = channel.FirstDestinationOfClass(FbxUpper().blendShape.Get());
    return blendShape && blendShape->FirstDestinationOfClass(FbxUpper().geometry.Get());
}

// The property of the object that sits where the given one sits in its own
// object: the same names from the root down. Invalid when the object lacks it.
FbxPropertyRef SameProperty(const FbxPropertyRef& property, const FbxObject& object) {
    // Names are gathered from the property upward, so for A, B, C from the top down the list is C,
    // B, A, and the loop below reads it from index 2 to 0. The root adds no name, so a root
    // matches the object's root.
    FbxDynArray<const char*> names;
    for (FbxPropertyRef step = property; step.IsValid() && step.GetId() != 0; step = step.GetParent()) {
        names.Append(step.GetNameText());
    }
    FbxPropertyRef match = object.RootProperty();
    for (int32_t i = names.Count(); i-- > 0 && match.IsValid();) {
        match = match.FindChildByName(names[i], FbxNameMatch::eExact);
    }
    return match;
}

// Points the clone's channel at the clones of the original's items that are of
// the class; items without such a clone become null. False when the clone lacks
// a channel the original fills, or holds another number of items.
bool RemapChannel(FbxLayerReferenceHolder& original, FbxLayerReferenceHolder& clone, int32_t layer,
                  FbxLayerChannelKind kind, FbxClassHandle itemClass, const FbxCloneMap& map) {
    const FbxLayerReferenceLock from(original, layer, kind);
    // An empty channel asks nothing of the clone, so it succeeds before the clone's channel is
    // locked. Otherwise the counts must match, as items are paired by index.
    if (from.Count() <= 0) return true;
    const FbxLayerReferenceLock to(clone, layer, kind);
    if (!to.IsHeld() || to.Count() != from.Count()) return false;
    for (int32_t i = 0; i < from.Count(); ++i) {
        FbxObject* itemClone = map.CloneOf(from[i]);
        // With items M1 and M2, of which only M1 has a clone of the class, the clone's channel
        // ends up holding that clone and null.
        to[i] = itemClone && itemClone->IsA(itemClass) ? itemClone : nullptr;
    }
    return true;
}

// Copied on or off alike, so a flag clear on the original is cleared on the clone too; flags not
// listed stay as the duplicate has them.
constexpr uint32_t kCopiedPropertyFlags[] = {0x1, 0x2, 0x4, 0x8, 0x10, 0x40, 0x20};

}  // namespace

// Returns how many objects were newly added. Those already in the set are neither counted nor
// entered, and the start object is added only if a loop of connections leads back to it.
int32_t FbxCollectSourceObjects(FbxObjectSet& set, FbxObject* object, const FbxFilterHandle& filter,
                                int32_t depth) {
    if (!object || depth < 1 || depth > kFbxCloneMaxDepth) return 0;
    if (filter.IsNull())
        return CollectInto(set, *object, FbxObjectFilter::ForClass(FbxObject::ClassId), depth);
    return CollectInto(set, *object, filter, depth);
}

// Returns the clone, or the given object itself when a clone or a connection failed, so callers
// tell success by comparing the two. A deformation member also comes back as itself, since its
// entry is removed before cloning. A given map is filled and keeps the pairs for the caller.
FbxObject* FbxObjectCloner::CloneObject(FbxObject* object, FbxCloneMap* givenMap, FbxObject* container) {
    if (!object) return nullptr;
    FbxObjectCloner cloner;
    // Must come before the sources are added, as AddSourcesToMap reads mSameDocument to decide
    // whether animation layers and stacks are cloned too.
    cloner.UpdateSameDocument(object, container);
    FbxCloneMap localMap;
    FbxCloneMap& map = givenMap ? *givenMap : localMap;

    FbxCloneRequest request;
    // Clones take clones as sources and join the originals' destinations. A source that was not
    // cloned is left unconnected, as eToOriginalSources is not asked for.
    request.Init(FbxCloneRequest::eToClonedSources, FbxCloneRequest::eToOriginalDestinations,
                 FbxObject::CloneType::eSameClass);
    const FbxFilterHandle objects = FbxObjectFilter::ForClass(FbxObject::ClassId);
    cloner.AddSourcesToMap(map, object, request, objects, kFbxCloneMaxDepth);
    map.Add(object, request);

    // Additions and removals wait in these lists, so the map does not change under the walk that
    // reads it.
    FbxDynArray<FbxObject*> removals;
    FbxDynArray<FbxObject*> extras;
    const int32_t walk = map.WalkLength();
    for (int32_t step = 0; step < walk; ++step) {
        const FbxCloneMap::Entry* entry = map.EntryAtStep(step);
        if (!entry) continue;
        if (cloner.IsDeformationMember(entry->object)) {
            removals.Append(entry->object);
        } else {
            cloner.AddCharacterDependencies(entry->object, map, extras);
        }
    }
    for (FbxObject* extra : extras) {
        cloner.AddSourcesToMap(map, extra, request, objects, kFbxCloneMaxDepth);
        map.Add(extra, request);
    }
    // Done after the extras are in, so that their sources cannot bring a listed member back.
    for (FbxObject* removal : removals) map.Remove(removal);

    if (cloner.CloneAndConnect(map, container)) {
        if (FbxObject* clone = map.CloneOf(object)) return clone;
    }
    return object;
}

// Sets mSameDocument when the object and the target share a document directly; once set, it stays
// set for later objects. No target counts as the same document. A target that is itself a document
// must be a destination of the object.
void FbxObjectCloner::UpdateSameDocument(const FbxObject* object, const FbxObject* target) {
    if (!object || mSameDocument) return;
    if (!target) {
        mSameDocument = true;
        return;
    }
    const FbxObject* targetDocument = target->IsA(FbxUpper().document.Get()) ? target : nullptr;
    const FbxPropertyRef targetRoot = target->RootProperty();
    const int32_t destinations = object->GetDestinationObjectCount();
    for (int32_t i = 0; i < destinations; ++i) {
        const FbxObject* document = object->GetDestinationObject(i);
        if (!document || !document->IsA(FbxUpper().document.Get())) continue;
        const bool shared =
            targetDocument ? document == targetDocument : targetRoot.HasDestinationObject(document);
        if (shared) {
            mSameDocument = true;
            return;
        }
    }
}

void FbxObjectCloner::AddSourcesToMap(FbxCloneMap& map, FbxObject* object, const FbxCloneRequest& request,
                                      const FbxFilterHandle& filter, int32_t depth) {
    FbxObjectSet collected;
    FbxCollectSourceObjects(collected, object, filter, depth);
    for (int32_t i = 0; i < collected.Count(); ++i) {
        FbxObject* source = collected.At(i);
        // Curves cloned into another document need a layer and stack there to live in.
        if (!mSameDocument && source->IsA(FbxUpper().animCurveNode.Get())) {
            if (FbxObject* layer = source->FirstDestinationOfClass(FbxUpper().animLayer.Get())) {
                map.Add(layer, request);
                if (FbxObject* stack = layer->FirstDestinationOfClass(FbxUpper().animStack.Get()))
                    map.Add(stack, request);
            }
        }
        map.Add(source, request);
    }
}

// Characters are destinations of the object, so collecting its sources does not find them through
// this link. Each is listed after the first source of its link property. The checks against map
// and list keep duplicates out, and the map is only read because the caller is walking it.
void FbxObjectCloner::AddCharacterDependencies(FbxObject* object, const FbxCloneMap& map,
                                               FbxDynArray<FbxObject*>& list) {
    if (!object) return;
    const FbxPropertyRef root = object->RootProperty();
    const int32_t destinations = root.CountDestinations();
    for (int32_t i = 0; i < destinations; ++i) {
        FbxObject* owner = root.GetDestination(i).GetOwner();
        if (!owner || !owner->IsA(FbxUpper().character.Get()) || map.Contains(owner) || InList(list, owner))
            continue;
        if (const auto* character = dynamic_cast<const FbxCharacterLinkHolder*>(owner)) {
            FbxObject* linked = character->GetCharacterLinkProperty().GetSourceAt(0);
            if (linked && !map.Contains(linked) && !InList(list, linked)) list.Append(linked);
        }
        list.Append(owner);
    }
}

// The first matching class decides. A shape counts only when shape, channel, blend shape and
// geometry form an unbroken chain of destinations, whereas a cluster needs just a deformer above
// it, whether or not that deformer reaches a geometry. Rebuilding connections uses the same test
// to skip such objects.
bool FbxObjectCloner::IsDeformationMember(const FbxObject* object) const {
    if (!object) return false;
    if (object->IsA(FbxUpper().deformer.Get()))
        return object->FirstDestinationOfClass(FbxUpper().geometry.Get()) != nullptr;
    if (object->IsA(FbxUpper().cluster.Get()))
        return object->FirstDestinationOfClass(FbxUpper().deformer.Get()) != nullptr;
    if (object->IsA(FbxUpper().blendShapeChannel.Get())) return ChannelFeedsGeometry(*object);
    if (object->IsA(FbxUpper().shape.Get())) {
        const int32_t destinations = object->GetDestinationObjectCount();
        for (int32_t i = 0; i < destinations; ++i) {
            const FbxObject* channel = object->GetDestinationObject(i);
            if (channel && channel->IsA(FbxUpper().blendShapeChannel.Get()) && ChannelFeedsGeometry(*channel))
                return true;
        }
    }
    return false;
}

bool FbxObjectCloner::CloneAndConnect(FbxCloneMap& map, FbxObject* container) {
    bool succeeded = true;
    // By step with the length read each time: a geometry's clone adds the
    // deformers it re-creates to the map while the walk runs.
    for (int32_t step = 0; step < map.WalkLength(); ++step) {
        FbxCloneMap::Entry* entry = map.EntryAtStep(step);
        if (!entry) continue;
        UpdateSameDocument(entry->object, container);
        // Already cloned, by an earlier use of the map or by a geometry's clone during this walk.
        if (entry->request.clone) continue;
        FbxObject* clone = entry->object->Duplicate(entry->request.cloneType, container, &map);
        // Fetched again because Duplicate can add entries to the map, after which the earlier
        // pointer may no longer be valid.
        entry = map.EntryAtStep(step);
        if (entry) entry->request.clone = clone;
        if (!clone) succeeded = false;
    }
    // Starts once every entry has had its turn at cloning, since a link between two clones needs
    // both. An entry left without a clone fails both calls but does not stop the others.
    for (int32_t step = 0; step < map.WalkLength(); ++step) {
        FbxCloneMap::Entry* entry = map.EntryAtStep(step);
        if (!entry) continue;
        if (!RemapLayerReferences(entry, map)) succeeded = false;
        if (!RebuildConnections(entry, map)) succeeded = false;
    }
    return succeeded;
}

bool FbxObjectCloner::RebuildConnections(FbxCloneMap::Entry* entry, const FbxCloneMap& map) {
    if (!entry || !entry->object || !entry->request.clone) return false;
    FbxCloneRequest& request = entry->request;
    if (request.connectionsDone) return true;
    if (request.sourceMode == FbxCloneRequest::eSourcesNone &&
        request.destinationMode == FbxCloneRequest::eDestinationsNone) {
        return true;
    }
    request.connectionsDone = true;

    bool succeeded = true;
    const FbxObject& clone = *request.clone;
    // Properties pair up by their names from the root down, so a property the
    // clone lacks costs only its own connections.
    ForEachProperty(*entry->object, [&](const FbxPropertyRef& original) {
        const PropertyPair pair = {original, SameProperty(original, clone)};
        if (!pair.clone.IsValid()) return;
        if (!RebuildPropertyConnections(pair, request, map)) succeeded = false;
        if (!succeeded) return;
        for (const uint32_t flag : kCopiedPropertyFlags)
            pair.clone.SetFlag(flag, pair.original.TestFlag(flag));
    });
    return succeeded;
}

bool FbxObjectCloner::RebuildPropertyConnections(const PropertyPair& pair, const FbxCloneRequest& request,
                                                 const FbxCloneMap& map) {
    bool succeeded = true;
    const bool toClones = (request.sourceMode & FbxCloneRequest::eToClonedSources) != 0;
    const bool toOriginals = (request.sourceMode & FbxCloneRequest::eToOriginalSources) != 0;

    const int32_t sources = pair.original.GetSourceCount();
    for (int32_t i = 0; i < sources; ++i) {
        FbxObject* source = pair.original.GetSourceAt(i);
        if (!source || IsDeformationMember(source)) continue;
        // A source with an entry is replaced by its clone. One without is connected itself under
        // eToOriginalSources and is otherwise dropped.
        const FbxCloneMap::Entry* cloned = toClones ? map.Find(source) : nullptr;
        if (cloned) {
            if (!cloned->request.clone || !pair.clone.ConnectSourceObject(cloned->request.clone, 0))
                succeeded = false;
        } else if (toOriginals && !pair.clone.ConnectSourceObject(source, 0)) {
            succeeded = false;
        }
    }

    const int32_t sourceProperties = pair.original.GetSourcePropertyCount();
    for (int32_t i = 0; i < sourceProperties; ++i) {
        const FbxPropertyRef sourceProperty = pair.original.GetSourcePropertyAt(i);
        const FbxCloneMap::Entry* cloned = toClones ? map.Find(sourceProperty.GetOwner()) : nullptr;
        if (cloned) {
            if (!cloned->request.clone) {
                succeeded = false;
                continue;
            }
            // The clone draws on the same property of the owner's clone; only when
            // that clone lacks it does the link stay on the original.
            FbxPropertyRef target = SameProperty(sourceProperty, *cloned->request.clone);
            if (!target.IsValid()) target = sourceProperty;
            if (!pair.clone.ConnectSource(target, 0)) succeeded = false;
        } else if (toOriginals && !pair.clone.ConnectSource(sourceProperty, 0)) {
            succeeded = false;
        }
    }

    if ((request.destinationMode & FbxCloneRequest::eToOriginalDestinations) != 0 &&
        !RebuildDestinations(pair, map)) {
        succeeded = false;
    }
    return succeeded;
}

bool FbxObjectCloner::RebuildDestinations(const PropertyPair& pair, const FbxCloneMap& map) {
    bool succeeded = true;
    // What the clone must not join again: its present destinations, the clones
    // of destinations that are cloned themselves, and the root node of a scene
    // it leaves out.
    FbxObjectSet handled;
    const int32_t present = pair.clone.GetDestinationCount();
    for (int32_t i = 0; i < present; ++i) handled.Add(pair.clone.GetDestinationAt(i));

    const int32_t destinations = pair.original.GetDestinationCount();
    for (int32_t i = 0; i < destinations; ++i) {
        FbxObject* destination = pair.original.GetDestinationAt(i);
        if (!destination || IsDeformationMember(destination)) continue;
        // A scene is passed over in every case; only its root node is noted, for the destinations
        // that follow in the list.
        if (destination->IsA(FbxUpper().scene.Get())) {
            if (const auto* scene = dynamic_cast<const FbxRootNodeHolder*>(destination)) {
                handled.Add(scene->GetRootNodeObject());
            }
            continue;
        }
        if (handled.Contains(destination)) continue;
        // The destination is cloned too. Its own rebuild links the two clones when it asks for
        // eToClonedSources, so the clone does not also join the original here.
        if (const FbxCloneMap::Entry* cloned = map.Find(destination)) {
            handled.Add(cloned->request.clone);
            continue;
        }
        if (!FbxPropertyRef::RootOf(destination).ConnectSource(pair.clone, 0)) succeeded = false;
    }

    const int32_t destinationProperties = pair.original.GetDestinationPropertyCount();
    for (int32_t i = 0; i < destinationProperties; ++i) {
        const FbxPropertyRef destination = pair.original.GetDestinationPropertyAt(i);
        const FbxObject* owner = destination.GetOwner();
        // A property whose owner is in the map is left to that owner's rebuild; one outside it is
        // driven by the clone as well as by the original.
        if (IsDeformationMember(owner) || map.Contains(owner)) continue;
        if (pair.clone.HasDestinationProperty(destination)) continue;
        if (!destination.ConnectSource(pair.clone, 0)) succeeded = false;
    }
    return succeeded;
}

// An original that holds no layer references succeeds at once, while one whose clone cannot hold
// them fails. The work stops at the first channel that cannot be matched, so later ones keep what
// the duplicate gave them.
bool FbxObjectCloner::RemapLayerReferences(FbxCloneMap::Entry* entry, const FbxCloneMap& map) {
    if (!entry || !entry->object || !entry->request.clone) return false;
    if (entry->request.layersDone) return true;
    auto* original = dynamic_cast<FbxLayerReferenceHolder*>(entry->object);
    if (!original) return true;
    auto* clone = dynamic_cast<FbxLayerReferenceHolder*>(entry->request.clone);
    if (!clone) return false;
    entry->request.layersDone = true;

    const int32_t layers = original->GetReferenceLayerCount();
    for (int32_t layer = 0; layer < layers; ++layer) {
        if (!RemapChannel(*original, *clone, layer, FbxLayerChannelKind::eMaterial,
                          FbxUpper().surfaceMaterial.Get(), map)) {
            return false;
        }
    }
    constexpr auto kFirst = static_cast<int32_t>(FbxLayerChannelKind::eFirstTexture);
    constexpr auto kLast = static_cast<int32_t>(FbxLayerChannelKind::eLastTexture);
    for (int32_t layer = 0; layer < layers; ++layer) {
        // Relies on the texture kinds being numbered without gaps from eFirstTexture to
        // eLastTexture, both included.
        for (int32_t kind = kFirst; kind <= kLast; ++kind) {
            if (!RemapChannel(*original, *clone, layer, static_cast<FbxLayerChannelKind>(kind),
                              FbxUpper().texture.Get(), map)) {
                return false;
            }
        }
    }
    return true;
}

}  // namespace vuvuvu
