// Presets: the option tree as an XML document, one element per option named
// after it, its flags, label and value as attributes.

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <cinttypes>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "vuvuvu/base/files/FbxDiskFile.h"
#include "vuvuvu/base/files/FbxFileFunctions.h"
#include "vuvuvu/base/logs/FbxLogMessage.h"
#include "vuvuvu/base/time/FbxTimeMode.h"
#include "vuvuvu/base/xml/FbxXmlBoundedRead.h"
#include "vuvuvu/base/xml/FbxXmlTreeVisit.h"
#include "vuvuvu/base/xml/internal/FbxXmlAttributeValue.h"
#include "vuvuvu/fileio/FbxIOSettings.h"
#include "vuvuvu/objects/FbxDataTypeRegistry.h"
#include "vuvuvu/objects/FbxObjectManager.h"
#include "vuvuvu/objects/FbxOptionUiRecord.h"

namespace vuvuvu {
namespace {

// The root is always written under this name, which reading takes for the root
// whatever the settings object is called.
constexpr char kRootElementName[] = "IOSRoot";

// Secrets never reach a preset file, whatever their flags say.
constexpr char kSecretOptionName[] = "Password";

// Times are written as timecodes of the default time mode, "hhh:mm:ss:ff", with
// a "*" after a time between frames.
constexpr int32_t kTimecodeTextKind = 5;
constexpr int32_t kDefaultTimeMode = 0;

// A preset of the whole option tree takes some 100 KB, and the longest list of enum
// items a few dozen. Larger ones are refused, reading and writing alike: the XML parser
// compares an element's attributes with each other, so their count bounds its work.
constexpr int64_t kMaxPresetBytes = int64_t(4) << 20;
constexpr int32_t kMaxPresetAttributes = 1000;

// The refusal, as an error message to the manager's receivers: "Preset '<file>' <why>".
void ReportPresetRefused(const FbxObject& settings, const char* why, const char* fileName) {
    FbxObjectManager* manager = settings.GetManager();
    if (!manager) return;
    const std::string message = std::string("Preset '") + fileName + "' " + why;
    manager->GetMessageEmitter().Emit(FbxLogMsg::CreateError(message.c_str(), "PresetRefused"));
}

constexpr char kPresetTooLarge[] = "is larger than 4 MB and was not read or written";
constexpr char kPresetValuesTooLarge[] =
    "gives values of more than 4 MB with its entities substituted and was not read";
constexpr char kPresetTooManyItems[] =
    "gives an option more than 1000 attributes or enum items and was not read or written";

struct XmlFree {
    void operator()(xmlChar* text) const { xmlFree(text); }
};
using XmlTextOwned = std::unique_ptr<xmlChar, XmlFree>;

// An attribute's text, freed with the object; null when the element lacks it.
class XmlAttribute {
public:
    XmlAttribute(xmlNode* node, const char* name) : mText(xmlGetProp(node, BAD_CAST name)) {}
    ~XmlAttribute() {
        if (mText) xmlFree(mText);
    }
    XmlAttribute(const XmlAttribute&) = delete;
    XmlAttribute& operator=(const XmlAttribute&) = delete;

    explicit operator bool() const { return mText != nullptr; }
    const char* Text() const { return reinterpret_cast<const char*>(mText); }
    bool Is(const char* text) const { return mText && std::strcmp(Text(), text) == 0; }

private:
    xmlChar* mText;
};

// Decimal text as an int32 the way C's atoi reads it, but saturating where atoi's
// result is undefined.
int32_t ParseInt32(const char* text) {
    const long long value = std::strtoll(text, nullptr, 10);
    if (value > INT32_MAX) return INT32_MAX;
    if (value < INT32_MIN) return INT32_MIN;
    return int32_t(value);
}

// A limit truncated toward zero, saturating at the int32 range; NaN gives 0.
int32_t TruncateToInt32(double value) {
    if (std::isnan(value)) return 0;
    if (value >= 2147483647.0) return INT32_MAX;
    if (value <= -2147483648.0) return INT32_MIN;
    return int32_t(value);
}

bool IsEnumType(const FbxDataTypeRef& type) {
    return type == FbxEnumDataType || type == FbxAliasDataType;
}

// --- Writing ---

// Null when the element or the name is missing or the name holds a blank.
xmlAttr* AddPresetAttribute(xmlNode* element, const char* name, const char* value) {
    if (!element || !name || std::strchr(name, ' ')) return nullptr;
    return xmlNewProp(element, BAD_CAST name, BAD_CAST value);
}

void AddFlagAttribute(xmlNode* element, const char* name, const FbxPropertyRef& option, uint32_t flag) {
    AddPresetAttribute(element, name, option.TestFlag(flag) ? "1" : "0");
}

void AddIntAttribute(xmlNode* element, const char* name, int32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "%" PRId32, value);
    AddPresetAttribute(element, name, text);
}

void AddDoubleAttribute(xmlNode* element, const char* name, double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    AddPresetAttribute(element, name, text);
}

void AddValueAttributes(xmlNode* element, const FbxPropertyRef& option, const FbxDataTypeRef& type) {
    if (type == FbxBoolDataType) {
        bool value = false;
        option.GetValueTyped(&value, FbxValueType::Bool);
        AddPresetAttribute(element, "v", value ? "1" : "0");
    } else if (type == FbxIntegerDataType) {
        int32_t value = 0;
        option.GetValueTyped(&value, FbxValueType::Integer);
        AddIntAttribute(element, "v", value);
        if (option.HasLimitLow()) AddIntAttribute(element, "min", TruncateToInt32(option.GetLimitLow()));
        if (option.HasLimitHigh()) AddIntAttribute(element, "max", TruncateToInt32(option.GetLimitHigh()));
    } else if (type == FbxNumberDataType) {
        AddDoubleAttribute(element, "v", option.GetDouble());
        if (option.HasLimitLow()) AddDoubleAttribute(element, "min", option.GetLimitLow());
        if (option.HasLimitHigh()) AddDoubleAttribute(element, "max", option.GetLimitHigh());
    } else if (type == FbxTimeDataType) {
        FbxTimeValue value;
        option.GetValueTyped(&value, FbxValueType::Time);
        char text[32];
        value.ToText(text, sizeof text, kTimecodeTextKind, kDefaultTimeMode, kFbxTimeProtocolTimecode);
        AddPresetAttribute(element, "v", text);
    } else if (type == FbxKStringDataType || type == FbxWarningDataType) {
        AddPresetAttribute(element, "v", option.GetStringValue().Text());
    } else if (IsEnumType(type)) {
        int32_t selected = -1;
        option.GetValueTyped(&selected, FbxValueType::Enum);
        if (selected >= 0) {
            // A value past the items (a preset may set one) has no text to name.
            if (const char* item = option.GetEnumItem(selected))
                AddPresetAttribute(element, "enumSelected", item);
            AddIntAttribute(element, "v", selected);
        }
        const int32_t count = option.GetEnumCount();
        for (int32_t i = 0; i < count; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "enumItem_%" PRId32, i);
            AddPresetAttribute(element, name, option.GetEnumItem(i));
        }
    }
}

xmlNode* MakeOptionElement(const FbxPropertyRef& option, const char* elementName) {
    xmlNode* element = xmlNewNode(nullptr, BAD_CAST elementName);
    if (!element) return nullptr;
    const FbxDataTypeRef type = option.GetDataType();
    const bool group = option.TestFlag(eFbxOptionGroup);
    AddFlagAttribute(element, "UIH", option, eFbxOptionHidden);
    AddFlagAttribute(element, "UID", option, eFbxOptionDisabled);
    AddFlagAttribute(element, "UIG", option, eFbxOptionGroup);
    if (type == FbxBoolDataType) AddFlagAttribute(element, "UIBG", option, eFbxOptionBoolGroup);
    if (group || option.TestFlag(eFbxOptionBoolGroup))
        AddFlagAttribute(element, "UIX", option, eFbxOptionUiX);
    if (group) AddFlagAttribute(element, "UIP", option, eFbxOptionUiP);
    AddPresetAttribute(element, "lbENU", option.GetLabel(true).Text());
    if (!group) {
        AddPresetAttribute(element, "dt", type.GetNameText());
        AddValueAttributes(element, option, type);
    }
    return element;
}

// Whether every saved option below fits the attribute bound of a preset element: the
// flags, label, type, value, limits and selection take at most 10 besides the items.
bool FitsPreset(const FbxPropertyRef& option) {
    if (!option.IsValid() || option.TestFlag(eFbxOptionNotSaved)) return true;
    if (option.GetEnumCount() > kMaxPresetAttributes - 10) return false;
    for (FbxPropertyRef child = option.GetFirstChild(); child.IsValid(); child = child.GetNextSibling()) {
        if (!FitsPreset(child)) return false;
    }
    return true;
}

// The option and everything below it, unless it is not to be saved. Recursion
// follows the option tree, which only code declares.
void WriteOptionTree(const FbxPropertyRef& option, const char* elementName, xmlNode* parent,
                     xmlDoc* document) {
    if (!option.IsValid() || option.TestFlag(eFbxOptionNotSaved)) return;
    if (std::strcmp(elementName, kSecretOptionName) == 0) return;
    // A name no XML element can carry ("COLLAPSE EXTERNALS") would make the whole
    // file unreadable; such an option stays out instead.
    if (xmlValidateNCName(BAD_CAST elementName, 0) != 0) return;
    xmlNode* element = MakeOptionElement(option, elementName);
    if (!element) return;
    if (parent) {
        xmlAddChild(parent, element);
    } else {
        xmlDocSetRootElement(document, element);
    }
    for (FbxPropertyRef child = option.GetFirstChild(); child.IsValid(); child = child.GetNextSibling()) {
        WriteOptionTree(child, child.GetNameText(), element, document);
    }
}

// --- Reading ---

enum class PresetValueKind {
    eString,
    eBool,
    eInteger,
    eNumber,
    eEnum,
    eTime,
    eNone,  // types whose values presets do not carry
};

PresetValueKind KindOfDataTypeName(const XmlAttribute& dataType) {
    if (dataType.Is("Bool")) return PresetValueKind::eBool;
    if (dataType.Is("Number")) return PresetValueKind::eNumber;
    if (dataType.Is("Enum") || dataType.Is("Alias")) return PresetValueKind::eEnum;
    if (dataType.Is("Integer")) return PresetValueKind::eInteger;
    if (dataType.Is("Time")) return PresetValueKind::eTime;
    if (dataType.Is("Presets") || dataType.Is("Statistics") || dataType.Is("Units"))
        return PresetValueKind::eNone;
    return PresetValueKind::eString;  // "KString", "Warning", none or any other
}

void ApplyLabel(xmlNode* element, const FbxPropertyRef& option) {
    const XmlAttribute label(element, "lbENU");
    if (!label) return;
    if (FbxOptionUiRecord* record = FbxIOOptionTree::GetOptionUi(option)) record->SetLabel(0, label.Text());
}

// Flags are taken only where a written preset carries them (MakeOptionElement), so
// writing what was read gives the same preset; a group stays a group and an option an
// option, whatever the preset says.
void ApplyFlags(xmlNode* element, const FbxPropertyRef& option) {
    const bool group = option.TestFlag(eFbxOptionGroup);
    const auto applies = [&](uint32_t flag) {
        switch (flag) {
            case eFbxOptionGroup:
                return false;
            case eFbxOptionBoolGroup:
                return option.GetDataType() == FbxBoolDataType;
            case eFbxOptionUiX:
                return group || option.TestFlag(eFbxOptionBoolGroup);
            case eFbxOptionUiP:
                return group;
            default:
                return true;
        }
    };
    static constexpr struct {
        const char* name;
        uint32_t flag;
    } kFlagAttributes[] = {
        {"UIBG", eFbxOptionBoolGroup}, {"UID", eFbxOptionDisabled}, {"UIH", eFbxOptionHidden},
        {"UIX", eFbxOptionUiX},        {"UIP", eFbxOptionUiP},
    };
    for (const auto& attribute : kFlagAttributes) {
        const XmlAttribute text(element, attribute.name);
        if (text && applies(attribute.flag)) option.SetFlag(attribute.flag, text.Is("1"));
    }
}

void ApplyLimits(xmlNode* element, const FbxPropertyRef& option, PresetValueKind kind) {
    const auto parse = [kind](const XmlAttribute& text) {
        return kind == PresetValueKind::eInteger ? double(ParseInt32(text.Text())) : std::atof(text.Text());
    };
    const XmlAttribute minimum(element, "min");
    if (minimum) option.SetLimitLow(parse(minimum));
    const XmlAttribute maximum(element, "max");
    if (maximum) option.SetLimitHigh(parse(maximum));
}

// The attributes "enumItem_0", "enumItem_1" ... by index (the name as "%d" writes
// the index); null where an index has none.
std::vector<const xmlAttr*> EnumItemAttributes(const xmlNode* element) {
    constexpr size_t kPrefixLength = 9;
    size_t attributeCount = 0;
    for (const xmlAttr* attribute = element->properties; attribute; attribute = attribute->next)
        ++attributeCount;
    std::vector<const xmlAttr*> items;
    for (const xmlAttr* attribute = element->properties; attribute; attribute = attribute->next) {
        const char* name = reinterpret_cast<const char*>(attribute->name);
        if (std::strncmp(name, "enumItem_", kPrefixLength) != 0) continue;
        const char* digits = name + kPrefixLength;
        const size_t length = std::strlen(digits);
        if (length == 0 || length > 10 || (digits[0] == '0' && length > 1)) continue;
        if (std::strspn(digits, "0123456789") != length) continue;
        const unsigned long long index = std::strtoull(digits, nullptr, 10);
        // Items count from 0 without a gap, so an index past the attribute count is never reached.
        if (index >= attributeCount) continue;
        if (items.size() <= index) items.resize(index + 1, nullptr);
        items[index] = attribute;
    }
    return items;
}

std::string CaseFolded(const char* text) {
    std::string folded(text ? text : "");
    for (char& c : folded) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return folded;
}

void ApplyEnum(xmlNode* element, const FbxPropertyRef& option, const char* valueText) {
    // The items held so far, compared without regard to case, in a set: a preset
    // listing many items must not cost a search of the list for each.
    std::unordered_set<std::string> held;
    for (int32_t k = 0; k < option.GetEnumCount(); ++k) held.insert(CaseFolded(option.GetEnumItem(k)));
    // Likewise the "enumItem_N" attributes are found in one walk, not looked up by
    // name one index at a time.
    const std::vector<const xmlAttr*> items = EnumItemAttributes(element);
    for (const xmlAttr* attribute : items) {
        if (!attribute) break;
        const std::unique_ptr<xmlChar, void (*)(void*)> text(
            xmlNodeListGetString(element->doc, attribute->children, 1), xmlFree);
        const char* item = text ? reinterpret_cast<const char*>(text.get()) : "";
        if (held.insert(CaseFolded(item)).second) option.AddEnumItem(item, true);
    }
    int32_t selected = ParseInt32(valueText);
    const XmlAttribute selectedText(element, "enumSelected");
    if (selectedText) {
        const int32_t count = option.GetEnumCount();
        for (int32_t k = 0; k < count; ++k) {
            const char* existing = option.GetEnumItem(k);
            if (existing && std::strcmp(existing, selectedText.Text()) == 0) {
                selected = k;
                break;
            }
        }
    }
    option.SetValueTyped(&selected, FbxValueType::Enum, true);
}

void ApplyValue(xmlNode* element, const FbxPropertyRef& option, PresetValueKind kind) {
    const XmlAttribute value(element, "v");
    if (!value) return;
    switch (kind) {
        case PresetValueKind::eString: {
            const FbxCharString text(value.Text());
            option.SetValueTyped(&text, FbxValueType::String, true);
            break;
        }
        case PresetValueKind::eBool: {
            const bool on = value.Is("1");
            option.SetValueTyped(&on, FbxValueType::Bool, true);
            break;
        }
        case PresetValueKind::eInteger: {
            const int32_t number = ParseInt32(value.Text());
            option.SetValueTyped(&number, FbxValueType::Integer, true);
            ApplyLimits(element, option, kind);
            break;
        }
        case PresetValueKind::eNumber: {
            const double number = std::atof(value.Text());
            option.SetValueTyped(&number, FbxValueType::Number, true);
            ApplyLimits(element, option, kind);
            break;
        }
        case PresetValueKind::eTime: {
            // A text that is no time leaves the option as it was.
            FbxTimeValue time;
            if (time.FromText(value.Text(), kDefaultTimeMode, kFbxTimeProtocolTimecode)) {
                option.SetValueTyped(&time, FbxValueType::Time, true);
            }
            break;
        }
        case PresetValueKind::eEnum:
            ApplyEnum(element, option, value.Text());
            break;
        case PresetValueKind::eNone:
            break;
    }
}

// Whether the values of every attribute below `root`, their entities substituted as
// xmlGetProp substitutes them, hold no more than a preset's bytes: a short preset can
// name one entity many times over. The walk keeps no stack of its own.
bool ValuesWithinBound(const xmlDoc* document, xmlNode* root) {
    struct Walk {
        const xmlDoc* document;
        int64_t budget = kMaxPresetBytes;
        bool within = true;
    } walk{document};
    FbxXmlTreeVisit(
        root,
        [](xmlNode* node, void* context) {
            Walk& walk = *static_cast<Walk*>(context);
            if (!walk.within || node->type != XML_ELEMENT_NODE) return false;
            for (const xmlAttr* attribute = node->properties; attribute && walk.within;
                 attribute = attribute->next)
                walk.within = FbxXmlAppendValue(walk.document, attribute->children, walk.budget, nullptr);
            return walk.within;
        },
        &walk);
    return walk.within;
}

// Applies the element to the parent's child of the same name, then its child
// elements below that child. An element naming no option is skipped with all
// below it, so the recursion is no deeper than the option tree.
void ReadOptionNode(const FbxPropertyRef& parent, xmlNode* element) {
    if (element->type != XML_ELEMENT_NODE) return;
    const FbxPropertyRef option =
        parent.FindChildByName(reinterpret_cast<const char*>(element->name), FbxNameMatch::eExact);
    if (!option.IsValid()) return;
    ApplyLabel(element, option);
    const XmlAttribute dataType(element, "dt");
    const PresetValueKind kind = KindOfDataTypeName(dataType);
    ApplyFlags(element, option);
    ApplyValue(element, option, kind);
    for (xmlNode* child = element->children; child; child = child->next) ReadOptionNode(option, child);
}

}  // namespace

bool FbxIOSettings::WriteXmlPreset(const char* fileName) const {
    if (!fileName) return false;
    if (!FitsPreset(RootProperty())) {
        ReportPresetRefused(*this, kPresetTooManyItems, fileName);
        return false;
    }
    const FbxXmlDocOwned document(xmlNewDoc(BAD_CAST "1.0"));
    if (!document) return false;
    WriteOptionTree(RootProperty(), kRootElementName, nullptr, document.get());
    // Formatted in memory and written through our own file layer, which reports a
    // failure to the caller instead of printing it.
    xmlChar* bytes = nullptr;
    int size = 0;
    xmlDocDumpFormatMemoryEnc(document.get(), &bytes, &size, "utf-8", 1);
    const XmlTextOwned text(bytes);
    if (!text || size <= 0) return false;
    if (size > kMaxPresetBytes) {
        ReportPresetRefused(*this, kPresetTooLarge, fileName);
        return false;
    }
    FbxDiskFile file;
    if (!file.Open(fileName, FbxOpenMode::eCreate)) return false;
    const bool written = file.Write(text.get(), uint64_t(size)) == uint64_t(size);
    return file.Close() && written;
}

bool FbxIOSettings::ReadXmlPreset(const char* fileName) {
    FbxErrorState status;
    const FbxXmlDocOwned document =
        FbxReadXmlFileBounded(fileName, FbxXmlReadBounds{kMaxPresetBytes, kMaxPresetAttributes}, status);
    if (!document) {
        // Memory refused is no fault of the file: the caller's, as anywhere.
        if (status.Code() == eFbxInsufficientMemory) throw std::bad_alloc();
        if (fileName) ReportPresetRefused(*this, (status.Message() + " and was not read").Text(), fileName);
        return false;
    }
    xmlNode* rootElement = xmlDocGetRootElement(document.get());
    if (!rootElement) return false;
    if (!ValuesWithinBound(document.get(), rootElement)) {
        ReportPresetRefused(*this, kPresetValuesTooLarge, fileName);
        return false;
    }
    const FbxPropertyRef top = FindOption(reinterpret_cast<const char*>(rootElement->name));
    if (!top.IsValid()) return true;
    ApplyLabel(rootElement, top);
    for (xmlNode* child = rootElement->children; child; child = child->next) ReadOptionNode(top, child);
    return true;
}

}  // namespace vuvuvu
