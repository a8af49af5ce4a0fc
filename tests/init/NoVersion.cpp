// A program without a version block, for the settings-root tests.
int main() { return 0; }
