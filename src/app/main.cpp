#include <cstdio>

int main() {
    std::puts("couchside: not playable yet");
    return 0;
}
