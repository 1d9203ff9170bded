// Linked into every program that opens a window (the game and the render tests).
// What the leak checker of the sanitizer build must not blame on us: the D-Bus client SDL
// opens on X11 (for the screen saver and input methods) keeps buffers it only frees in
// dbus_shutdown, which nothing calls before exit.
// The name is the one the sanitizer runtime looks up.
extern "C" const char* __lsan_default_suppressions() {  // NOLINT(bugprone-reserved-identifier)
    return "leak:libdbus-1.so\n";
}
