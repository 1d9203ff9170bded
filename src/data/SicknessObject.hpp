#pragma once
#include <string>
#include <vector>

#include "platform/scene/Asset.hpp"
#include "platform/scene/ComponentType.hpp"
#include "platform/scene/Template.hpp"

namespace cs {

/// One sickness, authored in content/sicknesses/<Name>.json; referenced as "sickness:<Name>".
/// Its asset name (the file stem) names the books carried for it.
class SicknessObject : public Asset {
public:
    static const AssetType& StaticType();
    const AssetType& Type() const override { return StaticType(); }

    std::string sicknessName;
    Sprite sicknessEmoji;
    std::vector<std::string> sicknessDialogs;
    std::vector<std::string> treatmentDialogs;
    std::vector<std::string> thankDialogs;
    Template bookTemplate;
    Sprite bookShelfSprite;
};

}  // namespace cs
