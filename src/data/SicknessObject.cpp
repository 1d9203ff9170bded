/*
 * Describes the sickness asset to the data layer: a table ties each JSON key to a member, and a
 * rule states what a loaded sickness must have.
 */
#include "data/SicknessObject.hpp"

#include "data/ContentRules.hpp"

namespace cs {

const AssetType& SicknessObject::StaticType() {
    // Built on the first call and kept from then on, so every caller gets the same object, even
    // one that runs during static initialisation.
    static const AssetType type =
        DescribeAsset<SicknessObject>("sickness", "sicknesses",
                                      {Field<&SicknessObject::sicknessName>("sicknessName"),
                                       Field<&SicknessObject::sicknessEmoji>("sicknessEmoji"),
                                       Field<&SicknessObject::sicknessDialogs>("sicknessDialogs"),
                                       Field<&SicknessObject::treatmentDialogs>("treatmentDialogs"),
                                       Field<&SicknessObject::thankDialogs>("thankDialogs"),
                                       Field<&SicknessObject::bookTemplate>("bookTemplate"),
                                       Field<&SicknessObject::bookShelfSprite>("bookShelfSprite")});
    return type;
}

namespace {
// A sickness is treated with its book: without one its patients could never be healed.
void CheckSickness(const SicknessObject& s, const RuleCheck& check) {
    // Only the book and the name are required here; this rule accepts empty dialog lists and unset
    // sprites.
    check.Require(static_cast<bool>(s.bookTemplate), "bookTemplate",
                  "the template of its book (\"template:<name>\")");
    check.Require(!s.sicknessName.empty(), "sicknessName", "a name to show");
}
const RuleRegistration sicknessRules{&CheckSickness};
}  // namespace

}  // namespace cs
