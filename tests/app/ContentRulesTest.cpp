// The authored clinic with one fault planted at a time: the rules beyond field types refuse each
// with one message in the loaders' format.
#include <gtest/gtest.h>

#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "data/ContentChecker.hpp"
#include "data/ContentError.hpp"

namespace cs {
namespace {

namespace fs = std::filesystem;

// A copy of the authored content folder in a fresh temporary place.
class ContentCopy {
public:
    // The process id keeps test processes running side by side apart, and the counter does the
    // same for copies within one process. A folder left by an earlier process with the same id is
    // removed first, so no stale file mixes with the copy.
    ContentCopy() {
        static int copies = 0;
        root_ = fs::temp_directory_path() /
                ("couchside-rules-" + std::to_string(getpid()) + "-" + std::to_string(copies++));
        fs::remove_all(root_);
        fs::create_directories(root_);
        fs::copy(COUCHSIDE_SOURCE_DIR "/content", Dir(), fs::copy_options::recursive);
    }
    // The overload with an error code does not throw. An exception leaving a destructor would end
    // the whole test program.
    ~ContentCopy() {
        std::error_code ec;
        fs::remove_all(root_, ec);
    }
    // The copy keeps the folder name "content", with which the expected messages begin.
    fs::path Dir() const { return root_ / "content"; }

    ContentJson Read(const std::string& rel) const {
        std::ifstream in(Dir() / rel);
        return ContentJson::parse(in);
    }
    // The stream is a temporary, so the file is flushed and closed by the end of the statement,
    // before the checker opens it.
    void Write(const std::string& rel, const ContentJson& doc) const {
        std::ofstream(Dir() / rel) << doc.dump(2);
    }

private:
    fs::path root_;
};

// The JSON pointer of the component of `type` on the object with `id` (or `name`).
std::string Locate(const ContentJson& node, const std::string& pointer, const std::string& object,
                   const std::string& type) {
    // An object without an id or name compares as an empty string, so the search text must not be
    // empty. A matching object needs a components list, since reading through a const reference
    // does not create a missing one. If the object matches but has no component of the type, the
    // search goes on among its children.
    if (node.value("id", "") == object || node.value("name", "") == object) {
        const ContentJson& comps = node["components"];
        for (std::size_t i = 0; i < comps.size(); ++i)
            if (comps[i]["type"] == type) return pointer + "/components/" + std::to_string(i);
    }
    // Both lists are tried at each node, so one function handles the root of a scene as well as
    // the objects nested below it. The root may also be the wanted object itself, and then the
    // pointer starts at "/components".
    const char* lists[] = {"objects", "children"};
    for (const char* list : lists) {
        if (!node.contains(list)) continue;
        for (std::size_t i = 0; i < node[list].size(); ++i) {
            // Each level adds its list and index to the pointer. The second child of the third
            // object is reached as "/objects/2/children/1", and its first component is returned as
            // "/objects/2/children/1/components/0". The first match in document order wins, with a
            // parent before its children.
            std::string found =
                Locate(node[list][i], pointer + "/" + list + "/" + std::to_string(i), object, type);
            if (!found.empty()) return found;
        }
    }
    // Empty means not found. A match cannot be mistaken for it, even at the root, because it
    // contains "/components/".
    return "";
}

const std::string kScene = "clinic/clinic.scene.json";

TEST(ContentRulesTest, TheAuthoredClinicWithEachFaultIsRefused) {
    // One planted fault. The file comes last with a default, so only a case outside the clinic
    // scene has to name it.
    struct Case {
        std::string object, type, field;
        ContentJson value;    // null: the field is removed
        std::string message;  // after "<file>: <component>/"
        std::string file = kScene;
    };
    // Limits are tried from both sides where there are two, such as 0 and 100000 coins for a range
    // of 1 to 100. A fault inside a list is reported with its index counted from 0: the 0 in {40,
    // 0, 140, 220} is found at "SpeedUpgradePrice/1". Some rules join two fields, so two levels
    // are refused because the authored prices number six. Changing the length of an authored list
    // can therefore change a message here.
    const Case cases[] = {
        {"couchA", "CouchDisplay", "moneyCount", 0,
         "moneyCount: expected a number of coins from 1 to 100, found 0"},
        {"couchA", "CouchDisplay", "moneyCount", 100000,
         "moneyCount: expected a number of coins from 1 to 100, found 100000"},
        {"upgradeStation",
         "UpgradePointDisplay",
         "SpeedUpgradePrice",
         {40, 0, 140, 220},
         "SpeedUpgradePrice/1: expected a price of at least 1, found 0"},
        {"upgradeStation",
         "UpgradePointDisplay",
         "pickupCountLevel",
         {2, 3},
         "pickupCountLevel: expected at least as many values as pickupCountUpgradePrice has "
         "prices (6), found 2 values"},
        {"upgradeStation", "UpgradePointDisplay", "AiStackByLevel", ContentJson::array(),
         "AiStackByLevel: expected at least as many values as AiStackUpgradePrice has prices "
         "(6), found 0 values"},
        {"levelManager", "LevelManager", "player", nullptr,
         "player: expected a reference to the player therapist, found none"},
        {"levelManager", "LevelManager", "patientTemplate", nullptr,
         R"(patientTemplate: expected the patient template ("template:<name>"), found none)"},
        {"levelManager", "LevelManager", "shop", nullptr,
         "shop: expected a reference to the cash desk, found none"},
        {"levelManager", "LevelManager", "SpawnPatientDelay", 0,
         "SpawnPatientDelay: expected a delay above 0 seconds, found 0"},
        {"levelManager", "LevelManager", "dollarAmount", nullptr,
         "dollarAmount: expected a coin value from 1 to 1000000, found none, so the default 0"},
        {"levelManager", "LevelManager", "dollarAmount", 2000000000,
         "dollarAmount: expected a coin value from 1 to 1000000, found 2000000000"},
        {"Floor",
         "NavSurface",
         "size",
         {1000, 0.2, 1000},
         "size: expected three sizes above 0 and at most 200 m, found [1000,0.2,1000]"},
        {"Floor",
         "NavSurface",
         "size",
         {16, 0, 19},
         "size: expected three sizes above 0 and at most 200 m, found [16,0,19]"},
        {"MainCamera", "Camera", "fieldOfView", 0,
         "fieldOfView: expected an angle above 0 and below 180 degrees, found 0"},
        {"shelf1", "CapsuleCollider", "radius", -1, "radius: expected a radius above 0, found -1"},
        {"player", "CharacterMover", "radius", 0, "radius: expected a radius above 0, found 0"},
        {"player", "PlayerDisplay", "delay", -1,
         "delay: expected a duration of at least 0 seconds, found -1"},
        {"shelf1", "BookShelfDisplay", "pickupDuration", 0,
         "pickupDuration: expected a duration above 0 seconds, found 0"},
        {"shelf1", "BookShelfDisplay", "sickType", nullptr,
         R"(sickType: expected the sickness of its books ("sickness:<Name>"), found none)"},
        {"upgradeStation",
         "UpgradePointDisplay",
         "SpeedByLevel",
         {4.0, 0, 4.6, 4.9, 5.2, 5.6, 6.0, 6.4},
         "SpeedByLevel/1: expected a speed above 0, found 0"},
        {"upgradeStation",
         "UpgradePointDisplay",
         "AiStackByLevel",
         {1, 2, -3, 4, 5, 6},
         "AiStackByLevel/2: expected a book count of at least 1, found -3"},
        {"Patient", "PatientDisplay", "callAgainDuration", 0,
         "callAgainDuration: expected a duration above 0 seconds, found 0",
         "templates/patient.json"},
        {"zoneCouchA", "PurchasableItem", "price", 0,
         "price: expected a price of at least 1, found 0"},
        {"zoneCouchA", "PurchasableItem", "purchaseObject", nullptr,
         "purchaseObject: expected a reference to the pad, found none"},
        {"tutorialGuide", "TutorialDisplay", "curve", ContentJson::array(),
         "curve: expected a curve with keys, found []"},
        {"tutorialGuide", "TutorialDisplay", "indexOfNext", 7,
         "indexOfNext: expected the index of one of the targets, found 7"},
        {"upgradeStation",
         "UpgradePointDisplay",
         "prices",
         {40, 60},
         "prices: expected a price for each of the 3 hire buttons, found [40,60]"},
        {"levelManager",
         "LevelManager",
         "AssistantsList",
         {"#assistant0:AssistanDisplay"},
         "AssistantsList: expected an assistant for each of the station's 3 hire buttons, found "
         "[\"#assistant0:AssistanDisplay\"]"},
    };
    // Each case gets its own copy of the content, so the fault planted by one cannot show up in
    // the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.object + " " + c.field);
        ContentCopy copy;
        ContentJson scene = copy.Read(c.file);
        const std::string at = Locate(scene, "", c.object, c.type);
        ASSERT_FALSE(at.empty());
        // This is a reference into the scene, so the edit below lands in the document that is
        // written back. Changing a field leaves the order of the components alone, so the pointer
        // in "at" still holds for the expected message.
        ContentJson& component = scene[ContentJson::json_pointer(at)];
        if (c.value.is_null())
            component.erase(c.field);
        else
            component[c.field] = c.value;
        copy.Write(c.file, scene);
        // The whole string is compared: file, pointer to the component, field and wording must all
        // agree.
        EXPECT_EQ(ContentChecker::CheckFile(copy.Dir(), copy.Dir() / c.file),
                  "content/" + c.file + ": " + at + "/" + c.message);
    }
}

// Out of its room a zone would save under room 0's keys, shared with whatever zone is there.
TEST(ContentRulesTest, AZoneThatOpensNoRoomMustStandInARoom) {
    ContentCopy copy;
    ContentJson scene = copy.Read(kScene);
    const std::string at = Locate(scene, "", "zoneCouchA", "PurchasableItem");
    ASSERT_FALSE(at.empty());
    // The pointer is cut twice. From "/objects/2/children/1/components/0" the first cut gives the
    // object, "/objects/2/children/1"; the next gives the list that holds it,
    // "/objects/2/children", and its index there, 1.
    const std::string object = at.substr(0, at.rfind("/components/"));
    // A copy, not a reference: the original is erased from its list before the zone is added at
    // the top.
    ContentJson zone = scene[ContentJson::json_pointer(object)];
    const std::string list = object.substr(0, object.rfind('/'));
    const std::size_t index = std::stoul(object.substr(object.rfind('/') + 1));
    // Erased before it is added again, so the zone stands in the scene once and its id is not
    // doubled.
    scene[ContentJson::json_pointer(list)].erase(index);
    scene["objects"].push_back(zone);
    copy.Write(kScene, scene);
    // The zone was appended, so its index is the new size less one. The expected message points at
    // component 0, so the PurchasableItem has to stay first in the zone's list.
    const std::string moved = "/objects/" + std::to_string(scene["objects"].size() - 1);
    EXPECT_EQ(ContentChecker::CheckFile(copy.Dir(), copy.Dir() / kScene),
              "content/" + kScene + ": " + moved + "/components/0" +
                  ": expected a zone that opens no room to be a direct child of a room's "
                  "RoomManager, found a zone at the top of the scene");
}

TEST(ContentRulesTest, ASicknessWithoutABookIsRefusedWhereverItIsNamed) {
    ContentCopy copy;
    ContentJson sickness = copy.Read("sicknesses/Anxiety.json");
    sickness.erase("bookTemplate");
    copy.Write("sicknesses/Anxiety.json", sickness);
    // The field belongs to the sickness file's root, so no component stands in the pointer. The
    // same text is expected when the clinic is checked, which means the message names the file at
    // fault and not the one the check began with.
    const std::string message =
        R"(content/sicknesses/Anxiety.json: /bookTemplate: expected the template of its book ("template:<name>"), found none)";
    EXPECT_EQ(ContentChecker::CheckFile(copy.Dir(), copy.Dir() / "sicknesses/Anxiety.json"),
              message);
    // The clinic names the sickness, so the game refuses to start on it too.
    EXPECT_EQ(ContentChecker::CheckFile(copy.Dir(), copy.Dir() / kScene), message);
    // The checker reports it for the clinic and for the sickness's own file.
    EXPECT_EQ(ContentChecker::CheckFolder(copy.Dir()).errors,
              (std::vector<std::string>{message, message}));
}

}  // namespace
}  // namespace cs
