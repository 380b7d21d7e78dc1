#include "vuvuvu/fileio/records/internal/FbxSceneExtraReads.h"

#include <cstring>
#include <new>

#include "vuvuvu/base/containers/FbxCharString.h"
#include "vuvuvu/base/containers/FbxOwningArray.h"
#include "vuvuvu/base/files/FbxDiskFile.h"
#include "vuvuvu/base/files/FbxFileFunctions.h"
#include "vuvuvu/base/files/FbxFilePath.h"
#include "vuvuvu/fieldfile/FbxFieldFile.h"
#include "vuvuvu/fileio/records/internal/FbxBuiltForms.h"
#include "vuvuvu/rigging/FbxCache.h"
#include "vuvuvu/rigging/FbxContainer.h"
#include "vuvuvu/rigging/FbxContainerTemplate.h"

namespace vuvuvu {
namespace {

// The file a template is stored as: the last part of its dotted name with ".template".
FbxCharString ContainerTemplateFileName(const FbxCharString& dottedName) {
    const char* text = dottedName.Text();
    const char* lastDot = std::strrchr(text, '.');
    FbxCharString fileName(lastDot ? lastDot + 1 : text);
    fileName += ".template";
    return fileName;
}

// The open "Content" record's bytes as the template of the dotted name; the record is
// closed either way. Answers the path written to, empty when the field file refused
// the name (nothing written, the result left alone).
FbxCharString ExtractContainerTemplate(FbxFieldFile& file, const FbxCharString& dottedName, bool& result) {
    const FbxCharString folder = file.MakeTemplatePath(dottedName.Text(), true);
    FbxCharString path;
    if (!folder.IsEmpty()) {
        path = FbxFilePath::WithClosingSeparator(folder.Text());
        path += ContainerTemplateFileName(dottedName);
        // Named by the whole path: the field file writes a name once per read, and
        // templates of two packages may share their last part.
        FbxCharString name = path;
        FbxCharString relativeName = path;
        result = file.ExtractEmbeddedFile(name, relativeName, folder.Text(), nullptr,
                                          const_cast<FbxClassHandle*>(&FbxContainer::ClassId));
    }
    file.CloseReadField();
    return path;
}

}  // namespace

FbxParsedTemplateFile* FbxParsedTemplates::Parsed(FbxFieldFile& file, const FbxCharString& path) {
    if (const auto* found = mByPath.Find(path)) return found->value;
    // The tree may take what the account has left, and no more. A template refused
    // (missing, past a bound, not XML) is read on without: its status is not the read's;
    // memory running out fails the read, as anywhere in it.
    FbxXmlTreeSize tree;
    FbxErrorState refused;
    // Staged, it is read from the run folder open, whatever the length of its path.
    FbxDiskFile staged;
    FbxHeld<FbxParsedTemplateFile> parsed =
        file.OpenStagedMedia(path.Text(), staged)
            ? FbxParsedTemplateFile::Parse(staged, refused, file.MemoryAccount().Room(), &tree)
            : FbxParsedTemplateFile::Parse(path.Text(), refused, file.MemoryAccount().Room(), &tree);
    if (refused.Code() == eFbxInsufficientMemory) throw std::bad_alloc();
    if (!SpendBuilt(file, FbxBuiltForm::eXmlTreeNode, tree.nodes,
                    tree.textBytes * FbxXmlTreeSize::kBytesPerTextByte) ||
        !SpendBuilt(file, FbxBuiltForm::eXmlTreeTextByte, tree.textBytes)) {
        parsed.reset();
    }
    FbxParsedTemplateFile* kept = parsed.get();
    if (mByPath.Insert(path, kept).inserted) parsed.release();  // the table's hold now
    return kept;
}

void FbxParsedTemplates::Clear() {
    for (auto& entry : mByPath) {
        if (entry.value) entry.value->Release();
    }
    mByPath.Clear();
}

bool FbxExtractContainerTemplates(FbxFieldFile& file, FbxContainer& container,
                                  const FbxPropertyRef& pathProperty, FbxParsedTemplates& parsed) {
    bool result = true;
    if (!file.OpenReadField("Content")) return result;
    const FbxCharString path =
        ExtractContainerTemplate(file, container.TemplateName().GetStringValue(), result);
    if (path.IsEmpty()) return result;
    pathProperty.SetValueTyped(&path, FbxValueType::String, true);

    FbxContainerTemplate* containerTemplate = container.GetTemplate();
    if (!containerTemplate) return result;
    FbxParsedTemplateFile* parse = parsed.Parsed(file, path);
    containerTemplate->UseParsedFile(parse);
    if (!parse || !parse->HasTemplatesRoot()) return result;
    // Each extended template takes the next "Content" record.
    for (const FbxCharString* name : parse->ExtendNames()) {
        if (!file.OpenReadField("Content")) break;
        ExtractContainerTemplate(file, *name, result);
    }
    return result;
}

void FbxFindCacheBesideFile(const FbxFieldFile& file, FbxCache& cache) {
    FbxCharString relativeName, absoluteName;
    cache.GetCacheFileName(relativeName, absoluteName);
    // Without a relative name the join below would name the FBX file's own folder.
    if (relativeName.IsEmpty() || FbxFileExists(absoluteName.Text())) return;
    // A folder given relative (or none, for a stream) is taken from the working
    // folder, as a whole: its last part is a folder, not a file name.
    FbxCharString folder = file.ResolveRelativePath("");
    if (folder.IsEmpty() || FbxFilePath::HasNoRoot(folder.Text()))
        folder = FbxFilePath::AbsoluteOf(folder.Text());
    FbxCharString path(folder);
    path.AppendChar('/');
    path.AppendString(FbxFilePath::FromStoredPath(relativeName.Text()));
    path = FbxFilePath::Normalise(path.Text());
    if (FbxFileExists(path.Text())) cache.SetCacheFileName(relativeName.Text(), path.Text(), nullptr);
}

}  // namespace vuvuvu
