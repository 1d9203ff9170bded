#include "patients/MoneyDisplay.hpp"

namespace cs {

const ComponentType& MoneyDisplay::StaticType() {
    static const ComponentType type = DescribeComponent<MoneyDisplay>("MoneyDisplay", {});
    return type;
}

}  // namespace cs
