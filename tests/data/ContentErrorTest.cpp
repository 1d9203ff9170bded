/*
 * Pins the wording of content load errors down to the last character. The tests put JSON text into
 * the temporary folder of a fresh ContentFixture, load it through its ContentLibrary and compare
 * the returned error with the expected message. Such a message runs from the file through the JSON
 * path of the faulty value to what was expected and what was found, at times with a suggested
 * spelling. Tests about templates, sicknesses and paths write those files first, because the load
 * follows references from one file into the next. An empty error means the load succeeded.
 */
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "ContentFixture.hpp"
#include "ProbeComponents.hpp"

namespace cs {
namespace {

using test::ContentFixture;

// One object "W" with `components`, beside a wallet with only an image, a target and an object
// with two components.
std::string Scene(const std::string& components) {
    // W comes first, so a fault in the spliced text sits under /objects/0/components/, the prefix
    // the expectations use. The text goes between the brackets as it is, so callers pass whole
    // component objects. The other objects are there to be referred to: "#t" offers Ping, "#h"
    // offers Hire, and "#both" is ambiguous for a reference that names no component type.
    return R"({ "objects": [ { "name": "W", "components": [ )" + components + R"( ] },
        { "name": "Wallet", "id": "wallet", "components": [ { "type": "Image" } ] },
        { "name": "T", "id": "t", "components": [ { "type": "ProbeTarget" } ] },
        { "name": "Both", "id": "both", "components": [ { "type": "Image" }, { "type": "TextLabel" } ] },
        { "name": "H", "id": "h", "components": [ { "type": "ProbeHirer" } ] } ] })";
}

// The table covers fields, references, curves, gradients, button operations and finally the object
// structure itself. A changed message in the loader has to be changed here too, since the texts
// are compared in full.
TEST(ContentErrorTest, EachFaultStopsTheLoadWithOneMessage) {
    // Ends in a slash so that a case can append the field name and, for a list or nested value,
    // the way into it: with "counts/1: " it becomes /objects/0/components/0/counts/1, the second
    // item of [1, "x"], because positions count from 0.
    const std::string at = "content/scene.scene.json: /objects/0/components/0/";
    // Pairs of scene text and full message. Neighbouring cases often differ in one step of the
    // lookup: "#walet" finds no object, "#wallet" finds one without a text label, and
    // "#wallet:Image" finds a component of the wrong type. In the same way 1.5 fails as not whole,
    // while 3000000000 is whole but above the 32-bit maximum of 2147483647. The last five cases do
    // not use Scene, as their fault lies in an object or at the root; the root fault has no JSON
    // path after the file name.
    const std::pair<std::string, std::string> cases[] = {
        {Scene(R"({ "type": "TextLabel", "txt": "x" })"),
         at +
             R"(txt: expected a field of a text label, found an unknown field "txt" (did you mean "text"?))"},
        {Scene(R"({ "type": "TextLabel", "fontSize": "big" })"),
         at + R"(fontSize: expected a number, found "big")"},
        {Scene(R"({ "type": "ProbeHolder", "label": "#walet" })"),
         at +
             R"(label: expected a reference to a text label, found "#walet", which names no object in this file)"},
        {Scene(R"({ "type": "ProbeHolder", "label": "#wallet" })"),
         at +
             R"(label: expected a reference to a text label, found "#wallet", an object with no text label)"},
        {Scene(R"({ "type": "ProbeHolder", "label": "#wallet:Image" })"),
         at + R"(label: expected a reference to a text label, found "#wallet:Image", an image)"},
        {Scene(R"({ "type": "ProbeHolder", "probe": "#t:Nope" })"),
         at +
             R"(probe: expected a reference to a probe target, found "#t:Nope", but Nope is not a component type)"},
        {Scene(R"({ "type": "ProbeHolder", "target": "#wallet/Coin" })"),
         at +
             R"(target: expected a reference to an object ("#id", "#id/Child" or "Root/Child"), found "#wallet/Coin", but #wallet has no child at "Coin")"},
        {Scene(R"({ "type": "ProbeHolder", "target": "Walet/Coin" })"),
         at +
             R"(target: expected a reference to an object ("#id", "#id/Child" or "Root/Child"), found "Walet/Coin", which names no object in this file)"},
        {Scene(R"({ "type": "TextLable" })"),
         at + R"(type: expected a component type, found "TextLable" (did you mean "TextLabel"?))"},
        {Scene(R"({ "type": "ProbeHolder", "count": 1.5 })"),
         at + "count: expected a whole number, found 1.5"},
        {Scene(R"({ "type": "ProbeHolder", "count": 3000000000 })"),
         at + "count: expected a whole number, found 3000000000, outside the 32-bit range"},
        {Scene(R"({ "type": "ProbeHolder", "flag": 1 })"),
         at + "flag: expected true or false, found 1"},
        {Scene(R"({ "type": "ProbeHolder", "offset": [1, 2] })"),
         at + "offset: expected three numbers [x, y, z], found [1,2]"},
        {Scene(R"({ "type": "ProbeHolder", "counts": 3 })"),
         at + "counts: expected a list, each item a whole number, found 3"},
        {Scene(R"({ "type": "ProbeHolder", "counts": [1, "x"] })"),
         at + R"(counts/1: expected a whole number, found "x")"},
        {Scene(R"({ "type": "ProbeHolder", "tint": "#GG0000" })"),
         at +
             R"(tint: expected a colour ("#RRGGBB", "#RRGGBBAA" or [r, g, b, a] in 0..1), found "#GG0000")"},
        {Scene(R"({ "type": "ProbeHolder", "tint": [255, 0, 0, 1] })"),
         at +
             R"(tint: expected a colour ("#RRGGBB", "#RRGGBBAA" or [r, g, b, a] in 0..1), found [255,0,0,1])"},
        {Scene(R"({ "type": "ProbeHolder", "icon": "emoji:smile" })"),
         at +
             R"(icon: expected a sprite ("emoji:<hex code>" or a file under content/), found "emoji:smile", not a hex code point sequence)"},
        {Scene(R"({ "type": "ProbeHolder", "icon": "ui/none.png" })"),
         at +
             R"(icon: expected a sprite ("emoji:<hex code>" or a file under content/), found "ui/none.png", and content/ui/none.png does not exist)"},
        {Scene(R"({ "type": "ProbeHolder", "spawn": "patient" })"),
         at + R"(spawn: expected a template reference ("template:<name>"), found "patient")"},
        {Scene(R"({ "type": "ProbeHolder", "spawn": "template:nope" })"),
         at +
             R"(spawn: expected a template reference ("template:<name>"), found "template:nope", and content/templates/nope.json does not exist)"},
        {Scene(R"({ "type": "ProbeHolder", "sickness": "Anxiety" })"),
         at +
             R"(sickness: expected a reference to a sickness ("sickness:<Name>"), found "Anxiety")"},
        {Scene(R"({ "type": "ProbeHolder", "mood": "franitc" })"),
         at +
             R"(mood: expected one of "calm", "busy" or "frantic", found "franitc" (did you mean "frantic"?))"},
        {Scene(R"({ "type": "ProbeHolder", "moods": ["calm", 2] })"),
         at + R"(moods/1: expected one of "calm", "busy" or "frantic", found 2)"},
        {Scene(R"({ "type": "ProbeHolder", "bob": [[0, 1], [1]] })"),
         at +
             R"(bob/1: expected a key [time, value] or [time, value, inTangent, outTangent], found [1])"},
        {Scene(R"({ "type": "ProbeHolder", "bob": { "keys": [[0, "up"]] } })"),
         at +
             R"(bob/keys/0: expected a key [time, value] or [time, value, inTangent, outTangent], found [0,"up"])"},
        {Scene(R"({ "type": "ProbeHolder", "bob": { "keys": [], "postWarp": "loop" } })"),
         at +
             R"(bob/postWarp: expected one of keys, preWrap and postWrap, found "postWarp" (did you mean "postWrap"?))"},
        {Scene(R"({ "type": "ProbeHolder", "bob": { "keys": [], "preWrap": "bounce" } })"),
         at + R"(bob/preWrap: expected "clamp", "loop" or "pingPong", found "bounce")"},
        {Scene(R"({ "type": "ProbeHolder", "bob": 1 })"),
         at +
             R"(bob: expected an animation curve (a list of keys [time, value] or [time, value, inTangent, outTangent], or {"keys": [...], "preWrap": ..., "postWrap": ...}), found 1)"},
        {Scene(R"({ "type": "ProbeHolder", "fade": [[2, "#FFFFFF"]] })"),
         at + R"(fade/0: expected [time in 0..1, colour], found [2,"#FFFFFF"])"},
        {Scene(R"({ "type": "ProbeHolder", "fade": { "alphaKeys": [[0, 1.5]] } })"),
         at + R"(fade/alphaKeys/0: expected [time in 0..1, alpha in 0..1], found [0,1.5])"},
        {Scene(R"({ "type": "ProbeHolder", "fade": { "mode": "smooth" } })"),
         at + R"(fade/mode: expected "blend" or "fixed", found "smooth")"},
        {Scene(R"({ "type": "ProbeHolder", "fade": "red" })"),
         at +
             R"(fade: expected a colour gradient (a list of [time, colour], or {"colorKeys": [...], "alphaKeys": [...], "mode": "blend" or "fixed"}), found "red")"},
        {Scene(R"({ "type": "Button", "onClickTarget": "#t", "onClick": "Pong" })"),
         at +
             R"(onClick: expected an operation of a probe target (Ping), found "Pong" (did you mean "Ping"?))"},
        {Scene(R"({ "type": "Button", "onClickTarget": "#wallet:Image", "onClick": "Hide" })"),
         at +
             R"(onClick: expected an operation of an image, found "Hide", but an image has no operations)"},
        {Scene(R"({ "type": "Button", "onClick": "Ping" })"),
         at +
             R"(onClick: expected an operation of the button's onClickTarget, found "Ping", but the button has no onClickTarget)"},
        {Scene(R"({ "type": "Button", "onClickTarget": "#t" })"),
         at + R"(onClick: expected an operation of a probe target (Ping), found "")"},
        {Scene(R"({ "type": "Button", "onClickTarget": "#both" })"),
         at +
             R"(onClickTarget: expected a reference to a component ("#id:TypeName"), found "#both", an object with several components (name one: "#id:TypeName"))"},
        {Scene(R"({ "type": "Button", "onClickTarget": "#h", "onClick": "Hire" })"),
         at +
             R"(onClickArgument: expected a whole number for "Hire", which takes one, found none)"},
        {Scene(
             R"({ "type": "Button", "onClickTarget": "#t", "onClick": "Ping", "onClickArgument": 2 })"),
         at + R"(onClickArgument: expected no argument: "Ping" takes none, found 2)"},
        {Scene(
             R"({ "type": "Button", "onClickTarget": "#h", "onClick": "Hire", "onClickArgument": "2" })"),
         at + R"(onClickArgument: expected a whole number, found "2")"},
        {R"({ "objects": [ { "name": "A", "id": "a" }, { "name": "B", "id": "a" } ] })",
         R"(content/scene.scene.json: /objects/1/id: expected an id not used before in this file, found "a", already the id of /objects/0)"},
        {R"({ "objects": [ { "name": "A", "colour": "red" } ] })",
         R"(content/scene.scene.json: /objects/0/colour: expected an object key (name, id, tag, active, transform, components and children), found an unknown key "colour")"},
        {R"({ "objects": [ { "name": "A", "children": [ { "tag": "X" } ] } ] })",
         R"(content/scene.scene.json: /objects/0/children/0: expected an object with a "name", found none)"},
        {R"({ "objects": [ { "name": "A", "transform": { "positon": [0, 0, 0] } } ] })",
         R"(content/scene.scene.json: /objects/0/transform/positon: expected position, rotation or scale, found an unknown key "positon" (did you mean "position"?))"},
        {R"({ "objcts": [] })",
         R"(content/scene.scene.json: expected a scene: an object with an "objects" list, found an object)"},
    };
    // The fixture is made inside the loop, so a case starts with an empty folder, world and
    // library, and nothing a failed load left behind can change the next result. EXPECT rather
    // than ASSERT lets the remaining cases run after a mismatch.
    for (const auto& [text, message] : cases) {
        ContentFixture f;
        // Comparing the whole string also shows that the load stopped at one message: a second one
        // appended to it would fail here.
        EXPECT_EQ(f.LoadSceneText(text), message);
    }
}

// The file is not JSON at all, so there is no path to a value, and the message can name just the
// file and the place where parsing stopped.
TEST(ContentErrorTest, BrokenJsonNamesTheFile) {
    ContentFixture f;
    // The list and the outer object are never closed, so the parser runs into the end of the input
    // on the first line.
    const std::string error = f.LoadSceneText(R"({ "objects": [ )");
    // Compares the beginning alone, which leaves the column and the parser's own description free
    // to differ. The full error is printed on failure, because starts_with by itself would report
    // no more than false.
    EXPECT_TRUE(error.starts_with(
        "content/scene.scene.json: expected valid JSON, found a parse error at line 1"))
        << error;
}

// References to sprites, templates, sicknesses and controllers have to stay below content/,
// whether they would leave it by "..", by an absolute path or by a symbolic link. The folder above
// content/ is the fixture's own root, so "../secret.png" points at a file this test creates there.
TEST(ContentErrorTest, PathsMayNotLeaveTheContentFolder) {
    const std::string at = "content/scene.scene.json: /objects/0/components/0/";
    // The shared middle of the sprite messages. It stops after "found ", so a case adds the quoted
    // value and the reason for the refusal.
    const std::string sprite =
        R"(expected a sprite ("emoji:<hex code>" or a file under content/), found )";
    // The same for template references, which are written without a folder or extension:
    // "template:../secret" would lead from content/templates/ to a secret.json.
    const std::string templ = R"(expected a template reference ("template:<name>"), found )";
    // The first half of a pair is a fragment of a ProbeHolder's fields, not a scene. The Animator
    // case uses this to close the ProbeHolder after "target" and open a second component, hence
    // /components/1/ in its message. "ui/../../secret.png" steps into ui, back to content and then
    // out of it, so looking for ".." at the start would not be enough. The sickness case is
    // refused for the "/" in its name.
    const std::pair<std::string, std::string> cases[] = {
        {R"("icon": "../secret.png")",
         at + "icon: " + sprite + R"("../secret.png", a path leaving content/)"},
        {R"("icon": "ui/../../secret.png")",
         at + "icon: " + sprite + R"("ui/../../secret.png", a path leaving content/)"},
        {R"("icon": "/etc/hostname")",
         at + "icon: " + sprite + R"("/etc/hostname", an absolute path)"},
        {R"("icon": "ui/link.png")",
         at + "icon: " + sprite + R"("ui/link.png", a path leaving content/)"},
        {R"("spawn": "template:../secret")",
         at + "spawn: " + templ + R"("template:../secret", a path leaving content/)"},
        {R"("target": null }, { "type": "Animator", "controller": "../secret.json")",
         "content/scene.scene.json: /objects/0/components/1/controller: expected a file under "
         "content/, found "
         R"("../secret.json", a path leaving content/)"},
        {R"("sickness": "sickness:../secret")",
         at +
             R"(sickness: expected a reference to a sickness ("sickness:<Name>"), found "sickness:../secret", a name with a "/")"},
    };
    // The outside files and the link are made again for each case, as they live in the fixture's
    // root and disappear with it.
    for (const auto& [field, message] : cases) {
        ContentFixture f;
        // Real files outside: only the path rule keeps them out.
        std::ofstream(f.Dir().parent_path() / "secret.png") << "x";
        // Valid JSON with a name, so a reference that did reach it would not fail for being
        // missing or unparsable, and the expected message can come from the path rule alone.
        std::ofstream(f.Dir().parent_path() / "secret.json") << R"({ "name": "Secret" })";
        // Written for its folder: Write creates ui/, and create_symlink below would throw without
        // it because it does not create parent folders.
        f.Write("ui/keep.txt", "");
        // The link's own path, ui/link.png, lies inside content/ and has no "..", so its spelling
        // gives no hint. The refusal depends on where the link leads.
        std::filesystem::create_symlink(f.Dir().parent_path() / "secret.png",
                                        f.Dir() / "ui/link.png");
        // The fragment follows a comma after the type, and the closing text ends the component,
        // its list, the object and the scene.
        EXPECT_EQ(f.LoadSceneText(
                      R"({ "objects": [ { "name": "W", "components": [ { "type": "ProbeHolder", )" +
                      field + " } ] } ] }"),
                  message);
    }
}

// A template is refused when following its references leads back to it, directly or through other
// files. The error is placed in the file whose reference closes the loop, not in the scene that
// started the load, and it spells out the chain.
TEST(ContentErrorTest, TemplateCyclesAreRefused) {
    const std::string templ = R"(expected a template reference ("template:<name>"), found )";
    // A case may need several files, given as paths below content/ with their text, for one
    // expected message.
    struct Case {
        std::vector<std::pair<std::string, std::string>> files;
        std::string message;
    };
    // The first loop runs through two templates and closes in a list item, so the path ends in
    // spawns/0. The second is a template that spawns itself from a child object. The third passes
    // through a sickness: a names Anxiety, whose bookTemplate names a again, so the chain has to
    // track assets as well as templates.
    const Case cases[] = {
        {{{"templates/a.json",
           R"({ "name": "A", "components": [ { "type": "ProbeHolder", "spawn": "template:b" } ] })"},
          {"templates/b.json",
           R"({ "name": "B", "components": [ { "type": "ProbeHolder", "spawns": ["template:a"] } ] })"}},
         "content/templates/b.json: /components/0/spawns/0: " + templ +
             R"("template:a", which leads back to itself: template:a -> template:b -> template:a)"},
        {{{"templates/a.json", R"({ "name": "A", "children": [ { "name": "C", "components": [
              { "type": "ProbeHolder", "spawn": "template:a" } ] } ] })"}},
         "content/templates/a.json: /children/0/components/0/spawn: " + templ +
             R"("template:a", which leads back to itself: template:a -> template:a)"},
        {{{"templates/a.json",
           R"({ "name": "A", "components": [ { "type": "ProbeHolder", "sickness": "sickness:Anxiety" } ] })"},
          {"sicknesses/Anxiety.json", R"({ "bookTemplate": "template:a" })"}},
         "content/sicknesses/Anxiety.json: /bookTemplate: " + templ +
             R"("template:a", which leads back to itself: template:a -> sickness:Anxiety -> template:a)"},
    };
    for (const Case& c : cases) {
        ContentFixture f;
        // The files must exist before LoadSceneText, which loads at once and follows template:a
        // into them.
        for (const auto& [file, text] : c.files) f.Write(file, text);
        // The scene enters at template:a in all cases, which is why the expected chains begin with
        // it.
        EXPECT_EQ(f.LoadSceneText(R"({ "objects": [ { "name": "S", "components": [
                      { "type": "ProbeHolder", "spawn": "template:a" } ] } ] })"),
                  c.message);
    }
}

// The counterpart to the cycle test: meeting a template again is fine as long as it does not lead
// back to itself. Here c is reached through both a and b, and a is listed twice. A check that
// refused any template seen before, instead of one still being followed, would fail this test.
TEST(ContentErrorTest, SharedTemplatesAreNoCycle) {
    ContentFixture f;
    f.Write(
        "templates/a.json",
        R"({ "name": "A", "components": [ { "type": "ProbeHolder", "spawn": "template:c" } ] })");
    f.Write(
        "templates/b.json",
        R"({ "name": "B", "components": [ { "type": "ProbeHolder", "spawn": "template:c" } ] })");
    // Refers to nothing, so both chains, a to c and b to c, end here.
    f.Write("templates/c.json", R"({ "name": "C" })");
    EXPECT_EQ(f.LoadSceneText(R"({ "objects": [ { "name": "S", "components": [
                  { "type": "ProbeHolder", "spawns": ["template:a", "template:b", "template:a"] } ] } ] })"),
              "");
}

// An id is looked up in the file that holds the reference. The scene does have an object with the
// id "wallet", yet "#wallet" inside the template is refused, and the message ends in "in this
// template" where a scene's says "in this file".
TEST(ContentErrorTest, TemplatesCannotReferToSceneObjects) {
    ContentFixture f;
    f.Write(
        "templates/patient.json",
        R"({ "name": "Patient", "components": [ { "type": "ProbeHolder", "target": "#wallet" } ] })");
    // The scene itself is valid and is what brings the template in, so the error names the
    // template's file and a path inside it.
    EXPECT_EQ(
        f.LoadSceneText(R"({ "objects": [ { "name": "Wallet", "id": "wallet" },
                  { "name": "S", "components": [ { "type": "ProbeHolder", "spawn": "template:patient" } ] } ] })"),
        R"(content/templates/patient.json: /components/0/target: expected a reference to an object ("#id", "#id/Child" or "Root/Child"), found "#wallet", which names no object in this template)");
}

// Loads assets straight from the library by type and bare name, without a scene.
TEST(ContentErrorTest, AssetsCannotReferToObjectsAndHaveOnlyTheirFields) {
    ContentFixture f;
    // The second key lacks an "s". Its empty list would do no harm as a value, so the error can
    // only come from the key.
    f.Write("sicknesses/Anxiety.json", R"({ "sicknessName": "Anxiety", "sicknesDialogs": [] })");
    EXPECT_EQ(
        f.library().LoadAsset(SicknessObject::StaticType(), "Anxiety").error,
        R"(content/sicknesses/Anxiety.json: /sicknesDialogs: expected a field of a sickness, found an unknown field "sicknesDialogs" (did you mean "sicknessDialogs"?))");
    // No Calm.json was written. With no file to point into, the message opens with the reference
    // "sickness:Calm" and gives the expected file at its end.
    EXPECT_EQ(
        f.library().LoadAsset(SicknessObject::StaticType(), "Calm").error,
        R"(sickness:Calm: expected an asset, found "sickness:Calm", and content/sicknesses/Calm.json does not exist)");
}

}  // namespace
}  // namespace cs
