// Controller assets: JSON files under content/, for example content/anim/example.json.
//
//   {
//     "parameters": [ { "name": "State", "type": "float", "default": 0 },
//                     { "name": "Sit", "type": "bool" },          // default false
//                     { "name": "Wave", "type": "trigger" } ],
//     "states": [ { "name": "Idle" }, { "name": "Sit", "hooks": ["LogState"] },
//                 { "name": "Run", "rootMotion": { "speed": 1.0, "scaleBy": "yDir" } } ],
//     "defaultState": "Idle",                                      // first state if absent
//     "transitions": [
//       { "from": "Idle", "to": "Sit", "conditions": [ { "parameter": "Sit", "is": true } ] },
//       { "from": "any", "to": "Wave", "conditions": [ { "parameter": "Wave" } ] },
//       { "from": "Wave", "to": "Idle", "exitTime": 1.0 } ]
//   }
//
// A condition on a float takes exactly one of "greater" or "less" (strict); on a bool, "is";
// on a trigger, nothing (it holds while the trigger is set, and firing consumes it). A
// transition needs at least one condition or an "exitTime" (seconds in its source state).
// "from": "any" transitions are tried first, then those of the current state, each group in
// file order; at most one fires per frame. An "any" transition skips its own target state
// unless "canTransitionToSelf" is true. Hooks name registered StateHook types. A state's
// "rootMotion" moves an animator with root motion on forward at "speed" metres per second,
// times the float parameter "scaleBy" when given (parameters must come before states).

#include "platform/anim/AnimatorController.hpp"

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>

#include <nlohmann/json.hpp>

#include "platform/anim/StateHook.hpp"
#include "platform/services/StrictJson.hpp"

namespace cs {
namespace {

using Json = nlohmann::ordered_json;

// Holds one LoadResult per content path, failures included, so a missing or malformed file is not
// read again on every request. The key is the path text as given: two spellings of one path make
// two entries. Entries were read under `root`, so changing `root` means clearing them.
struct Cache {
    std::filesystem::path root = "content";
    // The transparent std::less<> lets Load search with a string_view without building a string
    // first.
    std::map<std::string, AnimatorController::LoadResult, std::less<>> entries;
};

// Built at the first call, so the cache is ready even if something asks for it during static
// initialisation.
Cache& GetCache() {
    static Cache cache;
    return cache;
}

std::string Describe(const Json& j) {
    return JsonWords::Shown(j);
}

// Goes through the JSON writer, so quotes and control characters in a name come out escaped and
// the message stays on one line.
std::string Quoted(const std::string& s) {
    return Json(s).dump();
}

// Collects the first error; later checks become no-ops so parsing reads straight through.
class Reader {
public:
    // Copies the source name, so the reader does not depend on how long the caller's view lives.
    explicit Reader(std::string_view source) : source_(source) {}

    // The message doubles as the failure flag. Fail puts fixed words into each message, so a
    // failed reader cannot have an empty one.
    bool Failed() const { return !error_.empty(); }
    const std::string& Error() const { return error_; }

    // Keeps the first error only, since later ones are often just its consequences. An empty path
    // stands for the whole document and is left out. A file without states gives
    // "content/anim/example.json: /states: expected a list of at least one state, found none".
    void Fail(const std::string& path, const std::string& expected, const std::string& found) {
        if (Failed()) return;
        error_ = source_ + ": " + (path.empty() ? "" : path + ": ") + "expected " + expected +
                 ", found " + found;
    }
    // Returns true only when nothing has failed so far and `j` has the wanted type, so a true
    // result is what permits the get<>() that follows.
    bool Expect(const Json& j, Json::value_t type, const std::string& path,
                const std::string& expected) {
        if (Failed()) return false;
        // number_float stands for any number here: the parser stores 1 as an integer and 1.0 as a
        // float, and authors may write either for a speed or a threshold.
        const bool ok = type == Json::value_t::number_float ? j.is_number() : j.type() == type;
        if (!ok) Fail(path, expected, Describe(j));
        return ok;
    }
    // Null means the key is absent. A key written with the value null still gives a pointer and
    // then fails its type check. The pointer refers into the parsed document, so it is good only
    // while that document lives.
    const Json* Member(const Json& object, const char* key) const {
        const auto it = object.find(key);
        return it == object.end() ? nullptr : &*it;
    }
    // A missing key is reported at the object's path, a wrong type at the key's own path. Both
    // return an empty string, as does an earlier failure, so test Failed() before relying on the
    // result.
    std::string String(const Json& object, const char* key, const std::string& path) {
        const Json* j = Member(object, key);
        if (!j) {
            Fail(path, std::string("an object with a \"") + key + "\"", "none");
            return {};
        }
        return Expect(*j, Json::value_t::string, path + "/" + key, "a string")
                   ? j->get<std::string>()
                   : std::string{};
    }

    /// Refuses keys outside `known`, as the scene loader does: a misspelt key would be ignored.
    void Keys(const Json& object, const std::string& path, const std::string& what,
              const std::vector<std::string_view>& known) {
        if (Failed()) return;
        if (const JsonTextError e = JsonWords::UnknownKey(object, path, what, known))
            Fail(e.path, e.expected, e.found);
    }

private:
    std::string source_;
    std::string error_;
};

// Builds the path of a list element for messages: At("/states", 2) is "/states/2".
std::string At(const std::string& list, std::size_t i) {
    return list + "/" + std::to_string(i);
}

// Appends parameters in file order. Their positions are the indices that conditions and root
// motion store, so this must run before ReadStates and ReadTransitions, and the list must not be
// reordered afterwards.
void ReadParameters(Reader& r, const Json& root, AnimatorController& c) {
    const Json* list = r.Member(root, "parameters");
    if (!list) return;
    if (!r.Expect(*list, Json::value_t::array, "/parameters", "a list")) return;
    for (std::size_t i = 0; i < list->size() && !r.Failed(); ++i) {
        const Json& p = (*list)[i];
        const std::string path = At("/parameters", i);
        if (!r.Expect(p, Json::value_t::object, path, "an object")) return;
        r.Keys(p, path, "a parameter", {"name", "type", "default"});
        AnimParameter param;
        param.name = r.String(p, "name", path);
        const std::string type = r.String(p, "type", path);
        if (r.Failed()) return;
        if (param.name.empty()) r.Fail(path + "/name", "a name", "\"\"");
        // The parameter itself is not in the list yet, so a match can only be an earlier entry.
        if (c.FindParameter(param.name) >= 0)
            r.Fail(path + "/name", "a name not used before", Quoted(param.name));
        if (type == "float") {
            param.type = AnimParameterType::Float;
        } else if (type == "bool") {
            param.type = AnimParameterType::Bool;
        } else if (type == "trigger") {
            param.type = AnimParameterType::Trigger;
        } else {
            r.Fail(path + "/type", "\"float\", \"bool\" or \"trigger\"", Quoted(type));
        }
        // Depends on the type chosen just above. Floats take any number, bools and triggers only
        // true or false, stored as 1 or 0 because all types share one float field.
        if (const Json* d = r.Member(p, "default")) {
            if (param.type == AnimParameterType::Float) {
                if (r.Expect(*d, Json::value_t::number_float, path + "/default", "a number"))
                    param.defaultValue = d->get<float>();
            } else if (r.Expect(*d, Json::value_t::boolean, path + "/default", "true or false")) {
                param.defaultValue = d->get<bool>() ? 1.0f : 0.0f;
            }
        }
        // Also reached after a failed check above. That does no harm: the loop condition then
        // stops, and Parse discards the whole controller.
        c.parameters.push_back(std::move(param));
    }
}

// Fills the speed and, if "scaleBy" is given, the index of its parameter. With "yDir" declared
// second, { "speed": 2, "scaleBy": "yDir" } stores rootSpeed 2 and rootSpeedParameter 1. Without
// "scaleBy" the index stays -1.
void ReadRootMotion(Reader& r, const Json& j, const std::string& statePath,
                    const AnimatorController& c, AnimState& state) {
    const std::string path = statePath + "/rootMotion";
    if (!r.Expect(j, Json::value_t::object, path, "an object")) return;
    r.Keys(j, path, "a root motion", {"speed", "scaleBy"});
    const Json* speed = r.Member(j, "speed");
    if (!speed) {
        r.Fail(path, "an object with a \"speed\"", "none");
        return;
    }
    if (!r.Expect(*speed, Json::value_t::number_float, path + "/speed", "a number")) return;
    state.rootSpeed = speed->get<float>();
    if (r.Member(j, "scaleBy")) {
        const std::string name = r.String(j, "scaleBy", path);
        const int p = c.FindParameter(name);
        // The test for -1 must come first, as it guards the indexing. If "scaleBy" was not a
        // string, the name is empty and is not found, but the earlier type error is the one kept.
        if (p < 0 || c.parameters[p].type != AnimParameterType::Float)
            r.Fail(path + "/scaleBy", "a float parameter", Quoted(name));
        state.rootSpeedParameter = p;
    }
}

// Unlike parameters and transitions, states are required: defaultState is 0 unless the file names
// another, and that index needs a state behind it.
void ReadStates(Reader& r, const Json& root, AnimatorController& c) {
    const Json* list = r.Member(root, "states");
    if (!list) {
        r.Fail("/states", "a list of at least one state", "none");
        return;
    }
    if (!r.Expect(*list, Json::value_t::array, "/states", "a list")) return;
    if (list->empty()) r.Fail("/states", "at least one state", "an empty list");
    for (std::size_t i = 0; i < list->size() && !r.Failed(); ++i) {
        const Json& s = (*list)[i];
        const std::string path = At("/states", i);
        if (!r.Expect(s, Json::value_t::object, path, "an object")) return;
        r.Keys(s, path, "a state", {"name", "hooks", "rootMotion"});
        AnimState state;
        state.name = r.String(s, "name", path);
        if (r.Failed()) return;
        // "any" is reserved because StateRef turns it into kAnyState; a state of that name could
        // not be the source of a transition.
        if (state.name.empty() || state.name == "any")
            r.Fail(path + "/name", "a state name other than \"any\"", Quoted(state.name));
        if (c.FindState(state.name) >= 0)
            r.Fail(path + "/name", "a name not used before", Quoted(state.name));
        if (const Json* hooks = r.Member(s, "hooks")) {
            if (!r.Expect(*hooks, Json::value_t::array, path + "/hooks", "a list")) return;
            for (std::size_t h = 0; h < hooks->size(); ++h) {
                const std::string hookPath = At(path + "/hooks", h);
                if (!r.Expect((*hooks)[h], Json::value_t::string, hookPath, "a hook name")) return;
                const std::string hook = (*hooks)[h].get<std::string>();
                // Checked while parsing, so a misspelt hook is reported with its place in the
                // file. This also means hook types must be registered before a controller that
                // names them is parsed.
                if (!StateHookRegistry::Find(hook))
                    r.Fail(hookPath, "a registered state hook type", Quoted(hook));
                state.hooks.push_back(hook);
            }
        }
        if (const Json* motion = r.Member(s, "rootMotion"))
            ReadRootMotion(r, *motion, path, c, state);
        c.states.push_back(std::move(state));
    }
}

// Resolves the parameter name to an index, then lets the parameter's type decide which comparison
// keys are allowed. The condition is appended to `t` only at the end, so a refused one leaves `t`
// as it was.
void ReadCondition(Reader& r, const Json& j, const std::string& path, AnimatorController& c,
                   AnimTransition& t) {
    if (!r.Expect(j, Json::value_t::object, path, "an object")) return;
    r.Keys(j, path, "a condition", {"parameter", "greater", "less", "is"});
    const std::string name = r.String(j, "parameter", path);
    if (r.Failed()) return;
    const int index = c.FindParameter(name);
    if (index < 0) {
        r.Fail(path + "/parameter", "a declared parameter", Quoted(name));
        return;
    }
    AnimCondition cond;
    cond.parameter = index;
    const Json* greater = r.Member(j, "greater");
    const Json* less = r.Member(j, "less");
    const Json* is = r.Member(j, "is");
    switch (c.parameters[index].type) {
        case AnimParameterType::Float:
            // The two negations are equal when both keys are present or both are missing, and
            // either case is refused. With only "greater" they differ, and the condition passes
            // unless "is" is there as well.
            if (!greater == !less || is) {
                r.Fail(path, "exactly one of \"greater\" or \"less\" for float \"" + name + "\"",
                       Describe(j));
                return;
            }
            cond.mode = greater ? AnimConditionMode::Greater : AnimConditionMode::Less;
            if (!r.Expect(greater ? *greater : *less, Json::value_t::number_float,
                          path + (greater ? "/greater" : "/less"), "a number"))
                return;
            cond.threshold = (greater ? *greater : *less).get<float>();
            break;
        case AnimParameterType::Bool:
            if (!is || greater || less) {
                r.Fail(path, "\"is\": true or false for bool \"" + name + "\"", Describe(j));
                return;
            }
            if (!r.Expect(*is, Json::value_t::boolean, path + "/is", "true or false")) return;
            // The wanted value is folded into the mode, so `threshold` stays unused for bools.
            cond.mode = is->get<bool>() ? AnimConditionMode::True : AnimConditionMode::False;
            break;
        case AnimParameterType::Trigger:
            if (is || greater || less) {
                r.Fail(path, "no comparison for trigger \"" + name + "\"", Describe(j));
                return;
            }
            cond.mode = AnimConditionMode::Trigger;
            break;
    }
    t.conditions.push_back(cond);
}

// Turns the state name under `key` into an index. "any" is accepted only where `allowAny` is set,
// which is for "from"; as a "to" it is looked up like other names and not found, since ReadStates
// refuses it.
int StateRef(Reader& r, const Json& t, const char* key, const std::string& path,
             const AnimatorController& c, bool allowAny) {
    const std::string name = r.String(t, key, path);
    if (r.Failed()) return 0;
    if (allowAny && name == "any") return AnimatorController::kAnyState;
    const int index = c.FindState(name);
    // The -1 for an unknown name equals kAnyState, so the return value alone cannot tell them
    // apart. Only the recorded error does.
    if (index < 0)
        r.Fail(path + "/" + key, allowAny ? "a state name or \"any\"" : "a state name",
               Quoted(name));
    return index;
}

// Runs after parameters and states, since it stores indices into both. Appending keeps file order,
// which is the order of priority among transitions.
void ReadTransitions(Reader& r, const Json& root, AnimatorController& c) {
    const Json* list = r.Member(root, "transitions");
    if (!list) return;
    if (!r.Expect(*list, Json::value_t::array, "/transitions", "a list")) return;
    for (std::size_t i = 0; i < list->size() && !r.Failed(); ++i) {
        const Json& j = (*list)[i];
        const std::string path = At("/transitions", i);
        if (!r.Expect(j, Json::value_t::object, path, "an object")) return;
        r.Keys(j, path, "a transition",
               {"from", "to", "conditions", "exitTime", "canTransitionToSelf"});
        AnimTransition t;
        t.from = StateRef(r, j, "from", path, c, true);
        t.to = StateRef(r, j, "to", path, c, false);
        if (const Json* conds = r.Member(j, "conditions")) {
            if (!r.Expect(*conds, Json::value_t::array, path + "/conditions", "a list")) return;
            for (std::size_t k = 0; k < conds->size(); ++k)
                ReadCondition(r, (*conds)[k], At(path + "/conditions", k), c, t);
        }
        if (const Json* exit = r.Member(j, "exitTime")) {
            if (r.Expect(*exit, Json::value_t::number_float, path + "/exitTime", "a number")) {
                t.exitTime = exit->get<float>();
                // Zero is accepted here and means no waiting, but it does not count as an exit
                // time in the check for a transition with no conditions.
                if (t.exitTime < 0.0f) r.Fail(path + "/exitTime", "0 or more", exit->dump());
            }
        }
        if (const Json* self = r.Member(j, "canTransitionToSelf")) {
            if (r.Expect(*self, Json::value_t::boolean, path + "/canTransitionToSelf",
                         "true or false"))
                t.canTransitionToSelf = self->get<bool>();
        }
        // After an error `t` may be half filled, for example with a "from" of -1 from an unknown
        // name, so it must not be judged or stored.
        if (r.Failed()) return;
        // Without either it would fire every frame.
        if (t.conditions.empty() && t.exitTime <= 0.0f)
            r.Fail(path, "at least one condition or an exitTime above 0", "neither");
        c.transitions.push_back(std::move(t));
    }
}

// Looks at the text of the path only; the file need not exist.
bool SafeContentPath(std::string_view contentPath) {
    if (contentPath.empty()) return false;
    const std::filesystem::path p(contentPath);
    // On Windows "C:a.json" and "/a.json" are not absolute, yet they have a root name or a root
    // directory and would leave the content folder when joined to it. Hence all three tests.
    if (p.is_absolute() || p.has_root_name() || p.has_root_directory()) return false;
    // Compares whole components: "a..b.json" passes, while "anim/../x.json" is refused even though
    // it would end up inside the folder.
    for (const auto& part : p)
        if (part == "..") return false;
    return true;
}

}  // namespace

// Linear search with exact, case-sensitive comparison. The first match wins, which matters for
// controllers filled in by hand, where nothing here checks for duplicates.
int AnimatorController::FindParameter(std::string_view parameterName) const {
    for (std::size_t i = 0; i < parameters.size(); ++i)
        if (parameters[i].name == parameterName) return static_cast<int>(i);
    return -1;
}

int AnimatorController::FindState(std::string_view stateName) const {
    for (std::size_t i = 0; i < states.size(); ++i)
        if (states[i].name == stateName) return static_cast<int>(i);
    return -1;
}

// Builds a controller in dependency order: parameters, states, default state, transitions. The
// readers share one Reader and turn idle after its first error, so the result is tested once at
// the end, and a partly read controller is never returned.
AnimatorController::LoadResult AnimatorController::Parse(std::string_view json,
                                                         std::string_view source) {
    Reader r(source);
    JsonTextError error;
    const Json root = StrictJson::Parse(json, error);
    if (error) return {nullptr, std::string(source) + ": " + error.Message()};
    if (!r.Expect(root, Json::value_t::object, "", "an object")) return {nullptr, r.Error()};
    r.Keys(root, "", "a controller", {"parameters", "states", "defaultState", "transitions"});

    auto c = std::make_shared<AnimatorController>();
    c->name = std::string(source);
    ReadParameters(r, root, *c);
    ReadStates(r, root, *c);
    // Skipped after an error, as the state list may be incomplete. Without the key, defaultState
    // keeps its initial 0, the first state.
    if (const Json* d = r.Member(root, "defaultState"); d && !r.Failed()) {
        if (r.Expect(*d, Json::value_t::string, "/defaultState", "a state name")) {
            c->defaultState = c->FindState(d->get<std::string>());
            if (c->defaultState < 0) r.Fail("/defaultState", "a state name", Describe(*d));
        }
    }
    ReadTransitions(r, root, *c);
    if (r.Failed()) return {nullptr, r.Error()};
    return {std::move(c), {}};
}

// Answers from the cache when it can, otherwise reads, parses and stores the outcome. A file
// corrected on disk is therefore not seen until ClearCache or SetContentRoot empties the cache.
AnimatorController::LoadResult AnimatorController::Load(std::string_view contentPath) {
    Cache& cache = GetCache();
    if (const auto it = cache.entries.find(contentPath); it != cache.entries.end())
        return it->second;

    LoadResult result;
    // Joining an absolute path would replace the root altogether. Nothing opens `file` until
    // SafeContentPath has accepted the path below.
    const std::filesystem::path file = cache.root / std::filesystem::path(contentPath);
    // Named from the content folder, as every content message names its file.
    const std::string shown =
        (cache.root.filename() / std::filesystem::path(contentPath)).generic_string();
    if (!SafeContentPath(contentPath)) {
        result.error = std::string(contentPath) +
                       ": expected a relative path inside content/, found \"" +
                       std::string(contentPath) + "\"";
    } else if (std::ifstream in(file, std::ios::binary); !in) {
        result.error = shown + ": expected a controller file, found none";
    } else {
        std::ostringstream text;
        text << in.rdbuf();
        result = Parse(text.str(), shown);
        if (result.controller) {
            // The cache key, not the file system path, is what animators name.
            auto named = std::make_shared<AnimatorController>(*result.controller);
            // Parse returns a pointer to const, so the name is changed on a copy before it is
            // shared.
            named->name = std::string(contentPath);
            result.controller = std::move(named);
        }
    }
    // Successes and failures are both stored, so later calls share the same controller or repeat
    // the same error.
    cache.entries.emplace(std::string(contentPath), result);
    return result;
}

// Cached results belong to the old folder, so they go with it. Controllers already handed out live
// on through their shared_ptr.
void AnimatorController::SetContentRoot(std::filesystem::path root) {
    Cache& cache = GetCache();
    cache.root = std::move(root);
    cache.entries.clear();
}

// Refers to the cache's own field, so a later SetContentRoot changes what the caller sees through
// it.
const std::filesystem::path& AnimatorController::ContentRoot() {
    return GetCache().root;
}

// Keeps the root. The next Load of each path reads the file again and gives a new controller
// object, while existing holders keep the old one.
void AnimatorController::ClearCache() {
    GetCache().entries.clear();
}

}  // namespace cs
