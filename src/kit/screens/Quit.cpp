/*
 * Polls the input service every frame and passes a fresh Escape press on to the application
 * service as a quit request.
 */
#include "kit/screens/Quit.hpp"

#include "platform/input/Input.hpp"
#include "platform/services/AppControl.hpp"

namespace cs {

const ComponentType& Quit::StaticType() {
    static const ComponentType type = DescribeComponent<Quit>("Quit", {});
    return type;
}

void Quit::OnFrame() {
    if (GetWorld().Service<Input>().KeyDown(Key::Escape)) GetWorld().Service<AppControl>().Quit();
}

}  // namespace cs
