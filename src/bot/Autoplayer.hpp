#pragma once
#include <cstdint>
#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "bot/ScreenReader.hpp"
#include "platform/input/Input.hpp"
#include "platform/scene/Id.hpp"

namespace cs {

class Button;
class PlayerDisplay;
class PurchasableItem;
class TutorialDisplay;
class UpgradePointDisplay;
class World;

/// Plays the clinic as a person would: it reads the screen (where things appear through the
/// camera, remembered for the furniture once seen; the wallet label, the price labels, the
/// tutorial's marker, the patients' balloons, the station panel's buttons) and answers with a
/// finger only, fed through the same input path as the window's mouse and a replayed script.
/// Each frame it picks the most useful place (the tutorial's marker, a coin, the shelf with the
/// book a waiting patient needs, that patient's couch, the cheapest buy zone the wallet covers,
/// the station when something on its panel is affordable, the cart when the stack is full of
/// books nobody needs, a look along couches out of sight, the desk) and drags towards it along
/// the walkable mesh; it lifts the finger when there or while the therapist sits.
class Autoplayer final : public InputSource {
public:
    /// Something worth a line in the log and a row in the timeline.
    struct Event {
        double time = 0.0;
        std::string kind;  // "purchase", "hire", "upgrade", "tutorial", "healed"
        std::string name;
        int price = 0;  // what it cost, for purchases
        int money = 0;  // the wallet just after
    };
    /// The state once a game second.
    struct Sample {
        double time = 0.0;
        int money = 0;
        int healed = 0;
        int tutorialStep = -1;  // the tutorial's marker index, -1 once the tutorial is over
    };

    /// `log`: where progress lines go (null: nowhere); `logEvery`: game seconds between the
    /// summary lines.
    explicit Autoplayer(std::FILE* log = nullptr, double logEvery = 30.0);

    void Pump(Input& input, World& world) override;

    const std::vector<Event>& Events() const { return events_; }
    const std::vector<Sample>& Samples() const { return samples_; }
    int Healed() const { return healed_; }
    bool TutorialDone() const { return tutorialDone_; }
    /// The summary line for the log, also printed at the end of a run.
    void PrintSummary(double time) const;

private:
    struct Watch {
        ObjectId id;
        bool flag = false;
        int price = 0;
    };

    void Observe(World& world, double now);
    void Record(double now, std::string kind, std::string name, int price);
    std::optional<glm::vec3> Target(World& world, PlayerDisplay& player, glm::vec3 at, double now);
    std::optional<glm::vec3> TutorialTarget(World& world, double now);
    std::optional<glm::vec3> ZoneTarget(World& world) const;
    std::optional<glm::vec3> CartTarget(World& world, PlayerDisplay& player) const;
    std::optional<glm::vec3> FollowArrow(const TutorialDisplay& tutorial) const;
    std::optional<glm::vec3> Explore(World& world, glm::vec3 at, double now);
    std::optional<glm::vec3> LookAround(World& world, glm::vec3 at, double now);
    std::optional<glm::vec3> StationTarget(World& world) const;
    /// The panel's next affordable button, or null; notes the cheapest price it shows.
    Button* PanelChoice(World& world, UpgradePointDisplay& station);
    void Tap(Input& input, World& world, const Button& button);
    void Steer(Input& input, World& world, glm::vec3 at, glm::vec3 target);
    void Lift(Input& input);
    int Wallet() const;

    ScreenReader screen_;  // where things are, as the screen shows them
    std::map<std::uint32_t, double> lastSeen_;
    glm::vec2 screenSize_{540.0f, 960.0f};
    std::optional<glm::vec3> exploreTo_;
    double exploreUntil_ = 0.0;
    int exploreLeg_ = 0;  // couch object slot → game time last on screen
    std::FILE* log_;
    double logEvery_;
    double nextLog_ = 0.0;
    double nextSample_ = 0.0;
    bool held_ = false;
    // A tap in two frames: down on the button, up on it the next.
    bool tapping_ = false;
    std::string tapName_;
    int tapMoney_ = 0;
    bool checkTap_ = false;
    // The walk: corners of the path to `pathTo_`, refreshed when the target moves or time runs.
    std::vector<glm::vec3> path_;
    glm::vec3 pathTo_{1e9f};
    double pathAt_ = -1e9;
    // The tutorial: the marker's last place and when the therapist reached it.
    glm::vec3 marker_{1e9f};
    double markerReached_ = -1.0;
    int lastTutorialIndex_ = -1;
    bool tutorialDone_ = false;
    // The station: the cheapest price its panel showed (0: not looked yet), and whether the
    // therapist must step off before its pad opens the panel again.
    int stationCheapest_ = 0;
    bool stationVisited_ = false;
    bool panelWasOpen_ = false;
    double stepOffUntil_ = -1e9;
    glm::vec3 progressTo_{1e9f};
    float bestDistance_ = 1e9f;
    double progressAt_ = 0.0;
    int sidesteps_ = 0;
    glm::vec3 stepOffTo_{0.0f};
    int money_ = 0;
    int healed_ = 0;
    std::vector<Watch> zones_, patients_;
    std::vector<Event> events_;
    std::vector<Sample> samples_;
};

}  // namespace cs
