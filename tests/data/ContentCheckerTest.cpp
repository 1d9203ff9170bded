/*
 * Checks the messages ContentChecker gives for faulty content files. Files are written into a
 * fixture folder, CheckFolder runs over it, and the number of files and the error list are
 * compared. One test breaks a copy of the real example scene in one place at a time; the other
 * mixes file kinds, so an error in one file must not hide those in others.
 */
#include <fstream>

#include <gtest/gtest.h>

#include "ContentFixture.hpp"
#include "data/ContentChecker.hpp"
#include "data/ContentError.hpp"

namespace cs {
namespace {

using test::ContentFixture;

// Parsed anew on each call, so a case can change its copy without touching the next one.
ContentJson ExampleScene() {
    std::ifstream in(COUCHSIDE_SOURCE_DIR "/content/examples/ui.scene.json");
    return ContentJson::parse(in);
}

// The title label and the progress bar's slider in the example scene.
ContentJson& Title(ContentJson& scene) {
    // These indexes are the path that the expected messages spell out, so moving the label in the
    // example scene breaks both.
    return scene["objects"][0]["children"][0]["children"][0]["components"][1];
}
ContentJson& ProgressSlider(ContentJson& scene) {
    return scene["objects"][0]["children"][0]["children"][2]["components"][2];
}

TEST(ContentCheckerTest, CopyOfTheExampleFailsOnEachFault) {
    const std::string at = "content/examples/ui.scene.json: /objects/0/children/0/children/";
    struct Case {
        const char* what;
        void (*mutate)(ContentJson&);
        std::string message;
    };
    const Case cases[] = {
        {"untouched", [](ContentJson&) {}, ""},
        {"misspelt field",
         [](ContentJson& s) {
             Title(s)["fontSise"] = Title(s)["fontSize"];
             Title(s).erase("fontSize");
         },
         at +
             R"(0/components/1/fontSise: expected a field of a text label, found an unknown field "fontSise" (did you mean "fontSize"?))"},
        {"wrong kind", [](ContentJson& s) { Title(s)["bold"] = "yes"; },
         at + R"(0/components/1/bold: expected true or false, found "yes")"},
        {"dangling reference", [](ContentJson& s) { ProgressSlider(s)["fillImage"] = "#progres"; },
         at +
             R"(2/components/2/fillImage: expected a reference to an image, found "#progres", which names no object in this file)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ContentFixture f;
        ContentJson scene = ExampleScene();
        c.mutate(scene);
        f.Write("examples/ui.scene.json", scene.dump(2));
        const ContentChecker::Report report = ContentChecker::CheckFolder(f.Dir());
        EXPECT_EQ(report.filesChecked, 1u);
        if (c.message.empty()) {
            // The call to front() is evaluated only when the check fails, that is, when the list
            // has an entry.
            EXPECT_TRUE(report.errors.empty()) << report.errors.front();
        } else {
            // Comparing the whole list also rules out follow-up errors: one fault gives one
            // message.
            EXPECT_EQ(report.errors, std::vector<std::string>{c.message});
        }
    }
}

TEST(ContentCheckerTest, ChecksTemplatesAssetsAndOtherJsonOnTheirOwn) {
    ContentFixture f;
    f.Write("templates/ok.json", R"({ "name": "Ok" })");
    f.Write("templates/bad.json", R"({ "name": "Bad", "components": [ { "type": "Nothing" } ] })");
    f.Write("sicknesses/Calm.json", R"({ "sicknessName": 3 })");
    f.Write("sicknesses/deep/Extra.json", R"({})");
    f.Write("anim/therapist.json", R"({ "states": 3 })");
    f.Write("input/taps.json", R"({ "events": [ )");
    const ContentChecker::Report report = ContentChecker::CheckFolder(f.Dir());
    // All six files count, even the one that does not parse; only ok.json is without an error.
    EXPECT_EQ(report.filesChecked, 6u);
    // The errors come in path order, anim to templates, not in the order the files were written.
    ASSERT_EQ(report.errors.size(), 5u);
    EXPECT_TRUE(report.errors[0].starts_with("content/anim/therapist.json: ")) << report.errors[0];
    EXPECT_TRUE(report.errors[1].starts_with(
        "content/input/taps.json: expected valid JSON, found a parse error"))
        << report.errors[1];
    EXPECT_EQ(report.errors[2],
              R"(content/sicknesses/Calm.json: /sicknessName: expected a string, found 3)");
    EXPECT_EQ(report.errors[3],
              "content/sicknesses/deep/Extra.json: expected a data asset directly in sicknesses/, "
              "found one in a subfolder");
    EXPECT_EQ(
        report.errors[4],
        R"(content/templates/bad.json: /components/0/type: expected a component type, found "Nothing")");
}

}  // namespace
}  // namespace cs
