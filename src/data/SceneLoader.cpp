/*
 * Turns the parsed JSON of a scene or template into live objects in two passes. Build walks the
 * object tree, creating objects and components at once but only queueing the component fields;
 * Finish then applies the queue, checks the buttons and runs the content rules. The ids and roots
 * collected in the first pass are what the second resolves references against. The queues point
 * into the caller's JSON, which must stay alive and unchanged until Finish returns, and nothing
 * empties them, so one loader serves one file. The first problem found throws and ends the load.
 */
#include "data/SceneLoader.hpp"

#include <algorithm>

#include "data/ContentLibrary.hpp"
#include "data/ContentPath.hpp"
#include "data/ContentRules.hpp"
#include "data/ContentWords.hpp"
#include "platform/scene/ComponentType.hpp"
#include "platform/scene/GameObject.hpp"
#include "platform/scene/World.hpp"
#include "platform/ui/UiElements.hpp"

namespace cs {
namespace {

using ContentWords::Describe;
using ContentWords::PathStep;

constexpr std::string_view kObjectKeys[] = {"name",      "id",         "tag",     "active",
                                            "transform", "components", "children"};
constexpr std::string_view kTransformKeys[] = {"position", "rotation", "scale"};

// String fields that name a file in content/ read by their own component at run time.
struct FileField {
    std::string_view type, field;
};
constexpr FileField kFileFields[] = {{"Animator", "controller"}};

// Climbs from the type through its bases, because the table names the type that declares the
// field: for a type derived from Animator, "controller" matches once the loop reaches Animator
// itself.
bool NamesAFile(const ComponentType& type, std::string_view field) {
    for (const ComponentType* t = &type; t; t = t->base)
        for (const FileField& f : kFileFields)
            if (f.type == t->name && f.field == field) return true;
    return false;
}

// The views point at the range's own text, so the range must outlive the result; the callers here
// pass the constant key tables.
std::vector<std::string_view> Names(auto&& range) {
    return {std::begin(range), std::end(range)};
}

// Dumping through JSON adds the quotes and escapes what is inside, so a key such as a"b shows as
// "a\"b" in a message.
std::string Quoted(std::string_view s) {
    return ContentJson(std::string(s)).dump();
}

}  // namespace

void SceneLoader::Fail(const std::string& path, std::string_view expected,
                       std::string_view found) const {
    throw ContentError(file_, path, expected, found);
}

std::vector<GameObject*> SceneLoader::LoadScene(const ContentJson& doc) {
    if (!doc.is_object() || !doc.contains("objects"))
        Fail("", "a scene: an object with an \"objects\" list", Describe(doc));
    for (const auto& [key, value] : doc.items())
        if (key != "objects")
            Fail(PathStep(key), "only \"objects\" at the top of a scene",
                 "an unknown key " + Quoted(key));
    // The document is const, and indexing a const JSON object needs the key to exist; the contains
    // test above guarantees it.
    const ContentJson& objects = doc["objects"];
    if (!objects.is_array()) Fail("/objects", "a list of objects", Describe(objects));
    // Only top-level objects become roots; Build attaches the rest to their parents. An empty list
    // is accepted and gives a scene without roots.
    for (std::size_t i = 0; i < objects.size(); ++i)
        scope_.roots.push_back(&Build(objects[i], "/objects" + PathStep(i), nullptr));
    Finish();
    return scope_.roots;
}

GameObject& SceneLoader::LoadTemplate(const ContentJson& doc) {
    // Must be set before Finish, which passes it to the field reader inside the scope and to each
    // rule check.
    scope_.isTemplate = true;
    // The document is itself the root object, so its path is empty and a bad name is reported at
    // "/name", not below "/objects".
    GameObject& root = Build(doc, "", nullptr);
    library_.GetWorld().MarkTemplate(root);
    scope_.roots.push_back(&root);
    Finish();
    return root;
}

// Works depth first: the object, its components, then its children by recursion. Each level
// extends the path, so a message can point at the exact place in the file. Absent optional keys
// leave the object as CreateObject made it.
GameObject& SceneLoader::Build(const ContentJson& json, const std::string& path,
                               GameObject* parent) {
    if (!json.is_object()) Fail(path, "an object ({\"name\": ...})", Describe(json));
    // Unknown keys are refused before the object is created, so a misspelt "children" stops the
    // load with a suggestion instead of dropping a whole subtree.
    for (const auto& [key, value] : json.items()) {
        if (std::ranges::find(kObjectKeys, key) != std::end(kObjectKeys)) continue;
        Fail(path + PathStep(key),
             "an object key (" + ContentWords::JoinNames(Names(kObjectKeys)) + ")",
             "an unknown key " + Quoted(key) + ContentWords::Suggestion(key, Names(kObjectKeys)));
    }
    const auto name = json.find("name");
    if (name == json.end()) Fail(path, "an object with a \"name\"", "none");
    // The type test must come first: get_ref on a value that is not a string throws the JSON
    // library's own error, without this file and path.
    if (!name->is_string() || name->get_ref<const std::string&>().empty() ||
        name->get_ref<const std::string&>().find_first_of("/:") != std::string::npos)
        Fail(path + "/name", "a non-empty name without \"/\" or \":\"", Describe(*name));

    GameObject& o = library_.GetWorld().CreateObject(name->get<std::string>(), parent);
    if (const auto id = json.find("id"); id != json.end()) {
        const bool valid =
            id->is_string() && !id->get_ref<const std::string&>().empty() &&
            id->get_ref<const std::string&>().find_first_of("/:#") == std::string::npos;
        if (!valid) Fail(path + "/id", "an id without \"/\", \":\" or \"#\"", Describe(*id));
        const std::string& key = id->get_ref<const std::string&>();
        // Ids are unique across the whole file, not just among siblings. idPaths_ remembers where
        // each was first used, for the message: in a template whose root and child both have the
        // id "a", the stored path is empty and the text ends "already the id of the root".
        if (const auto seen = idPaths_.find(key); seen != idPaths_.end())
            Fail(path + "/id", "an id not used before in this file",
                 Quoted(key) + ", already the id of " +
                     (seen->second.empty() ? "the root" : seen->second));
        idPaths_.emplace(key, path);
        scope_.ids.emplace(key, &o);
    }
    if (const auto tag = json.find("tag"); tag != json.end()) {
        if (!tag->is_string()) Fail(path + "/tag", "a string", Describe(*tag));
        o.SetTag(tag->get<std::string>());
    }
    if (const auto active = json.find("active"); active != json.end()) {
        if (!active->is_boolean()) Fail(path + "/active", "true or false", Describe(*active));
        o.SetActive(active->get<bool>());
    }
    if (const auto t = json.find("transform"); t != json.end())
        ReadTransform(o, *t, path + "/transform");
    if (const auto comps = json.find("components"); comps != json.end()) {
        if (!comps->is_array())
            Fail(path + "/components", "a list of components", Describe(*comps));
        for (std::size_t i = 0; i < comps->size(); ++i)
            AddComponent(o, (*comps)[i], path + "/components" + PathStep(i));
    }
    if (const auto children = json.find("children"); children != json.end()) {
        if (!children->is_array())
            Fail(path + "/children", "a list of objects", Describe(*children));
        // The parent is passed on, so these objects never enter the scope's roots, though their
        // ids join the same table as everyone else's.
        for (std::size_t i = 0; i < children->size(); ++i)
            Build((*children)[i], path + "/children" + PathStep(i), &o);
    }
    return o;
}

// Applies each key as it is met, so a transform may give any subset of the three and the others
// keep their present values.
void SceneLoader::ReadTransform(GameObject& o, const ContentJson& t,
                                const std::string& path) const {
    if (!t.is_object()) Fail(path, "an object with position, rotation and scale", Describe(t));
    auto vec3 = [&](const std::string& key, const ContentJson& v) {
        // The size is tested before any element is read, and the loop stops at the first one that
        // is not a number; [1, 2] and [1, 2, "3"] both end in Fail.
        bool ok = v.is_array() && v.size() == 3;
        for (std::size_t i = 0; ok && i < 3; ++i) ok = v[i].is_number();
        if (!ok) Fail(path + PathStep(key), "three numbers [x, y, z]", Describe(v));
        return glm::vec3(v[0].get<float>(), v[1].get<float>(), v[2].get<float>());
    };
    for (const auto& [key, value] : t.items()) {
        if (key == "position") {
            o.SetLocalPosition(vec3(key, value));
        } else if (key == "rotation") {
            o.SetLocalEuler(vec3(key, value));
        } else if (key == "scale") {
            // One number means a uniform scale: 2 becomes (2, 2, 2), while [1, 2, 1] is taken as
            // written. One component at or below 0 is enough to refuse it.
            const glm::vec3 scale =
                value.is_number() ? glm::vec3(value.get<float>()) : vec3(key, value);
            // A zero scale collapses shapes and cannot be inverted; a negative one turns
            // colliders and the walkable mesh inside out.
            if (scale.x <= 0.0f || scale.y <= 0.0f || scale.z <= 0.0f)
                Fail(path + PathStep(key), "a scale above 0 (one number or [x, y, z])",
                     Describe(value));
            o.SetLocalScale(scale);
        } else {
            Fail(path + PathStep(key), "position, rotation or scale",
                 "an unknown key " + Quoted(key) +
                     ContentWords::Suggestion(key, Names(kTransformKeys)));
        }
    }
}

// Creates the component now but queues its fields, because a value may refer to an object that
// Build has not reached yet. The type and the field names are still checked here, so a misspelling
// is reported before any field is set.
void SceneLoader::AddComponent(GameObject& o, const ContentJson& json, const std::string& path) {
    if (!json.is_object()) Fail(path, "a component ({\"type\": ...})", Describe(json));
    const auto type = json.find("type");
    if (type == json.end()) Fail(path, "a component with a \"type\"", "none");
    if (!type->is_string()) Fail(path + "/type", "a component type name", Describe(*type));
    const std::string& typeName = type->get_ref<const std::string&>();
    const ComponentType* t = TypeRegistry::FindComponent(typeName);
    if (!t) {
        std::vector<std::string_view> known;
        for (const ComponentType* c : TypeRegistry::Components()) known.push_back(c->name);
        Fail(path + "/type", "a component type",
             Describe(*type) + ContentWords::Suggestion(typeName, known));
    }
    // A type with no create function exists only as a base for others, so it can be found by name
    // but not added to an object.
    if (!t->create)
        Fail(path + "/type", "a component type that can be made",
             Describe(*type) + ", an abstract type");

    Component& c = o.Add(*t);
    // Keeps the component's JSON as well, since later checks need to know which keys were
    // authored, not just the values they produced.
    components_.push_back({&c, &json, path});
    for (const auto& [key, value] : json.items()) {
        if (key == "type") continue;
        const std::string fieldPath = path + PathStep(key);
        // Like "type", this key is handled outside the field table. It needs no reference, so it
        // takes effect at once.
        if (key == "enabled") {
            if (!value.is_boolean()) Fail(fieldPath, "true or false", Describe(value));
            c.SetEnabled(value.get<bool>());
            continue;
        }
        const FieldInfo* f = t->FindField(key);
        if (!f) {
            std::vector<std::string_view> names;
            for (const FieldInfo* field : t->AllFields()) names.push_back(field->name);
            Fail(fieldPath, "a field of " + ContentWords::TypePhrase(t->name),
                 "an unknown field " + Quoted(key) + ContentWords::Suggestion(key, names));
        }
        // The owner is stored as the Component base address, which is what FieldReader::Apply
        // expects; a pointer to the derived type must not be put here in its place.
        fields_.push_back({static_cast<void*>(&c), f, &value, fieldPath, NamesAFile(*t, key)});
    }
}

// The order of the three loops matters. Buttons are checked once every field is set, and content
// rules run last because they read finished components.
void SceneLoader::Finish() {
    const FieldReader reader(library_, file_, &scope_);
    for (const PendingField& p : fields_) {
        reader.Apply(*p.field, p.owner, *p.value, p.path);
        // An empty string skips the path check. For other text, only the problem matters here, not
        // the resolved path: the animator rule returns silently when its file cannot be resolved
        // and relies on this check to report it.
        if (!p.namesFile || !p.value->is_string() || p.value->get_ref<const std::string&>().empty())
            continue;
        std::string problem;
        ContentPath::Resolve(library_.Dir(), p.value->get_ref<const std::string&>(), problem);
        if (!problem.empty())
            Fail(p.path, "a file under content/", Describe(*p.value) + ", " + problem);
    }
    // IsA also accepts types derived from Button, and it is what makes the downcast in CheckButton
    // valid.
    for (const PendingComponent& p : components_)
        if (p.component->Type().IsA(Button::StaticType())) CheckButton(p, reader);
    for (const PendingComponent& p : components_) {
        // Held in a named local so that the list lives as long as the check that is given it.
        const std::vector<const FieldInfo*> fields = p.component->Type().AllFields();
        const RuleCheck check(library_.Dir(), file_, p.path, *p.json, fields,
                              static_cast<const void*>(p.component), scope_.isTemplate);
        ContentRules::Check(*p.component, check);
    }
}

// A click must land on an operation the target really has: a misspelt name would do nothing.
void SceneLoader::CheckButton(const PendingComponent& p, const FieldReader& reader) const {
    const auto& button = static_cast<const Button&>(*p.component);
    const std::string path = p.path + "/onClick";
    const std::string found = Quoted(button.onClick);
    // Without a target, an empty operation is fine but a named one is an error. With a target, an
    // empty name goes on to the lookup like any other.
    if (!button.onClickTarget) {
        if (button.onClick.empty()) return;  // a button that only counts its clicks
        reader.Fail(path, "an operation of the button's onClickTarget",
                    found + ", but the button has no onClickTarget");
    }
    const ComponentType& target = button.onClickTarget->Type();
    // Gathers the operations of the target's type and all its bases. The list only feeds the
    // messages below; the lookup itself is FindOperation.
    std::vector<std::string_view> ops;
    for (const ComponentType* t = &target; t; t = t->base)
        for (const OperationInfo& op : t->operations) ops.push_back(op.name);
    if (const OperationInfo* op = target.FindOperation(button.onClick)) {
        // An argument given to an operation that takes none, or one left out, is a slip that
        // would make every such button do the same thing.
        const bool authored = p.json->contains("onClickArgument");
        const std::string argumentPath = p.path + "/onClickArgument";
        // Compares the operation with the authored JSON, not with the button's field, because a
        // field left at its default looks the same as one written with that value.
        if (op->takesArgument && !authored)
            reader.Fail(argumentPath, "a whole number for " + found + ", which takes one", "none");
        if (!op->takesArgument && authored)
            reader.Fail(argumentPath, "no argument: " + found + " takes none",
                        Describe(p.json->at("onClickArgument")));
        return;
    }
    // The lookup has failed, so both paths from here throw: one says that the target has no
    // operations at all, the other lists them and suggests a close name.
    const std::string phrase = ContentWords::TypePhrase(target.name);
    if (ops.empty())
        reader.Fail(path, "an operation of " + phrase,
                    found + ", but " + phrase + " has no operations");
    reader.Fail(path, "an operation of " + phrase + " (" + ContentWords::JoinNames(ops) + ")",
                found + ContentWords::Suggestion(button.onClick, ops));
}

}  // namespace cs
