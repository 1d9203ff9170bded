#include "data/SicknessObject.hpp"

namespace cs {

const AssetType& SicknessObject::StaticType() {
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
const TypeRegistration registration{SicknessObject::StaticType()};
}  // namespace

}  // namespace cs
