// The program that precompiles the test framework's headers for the test programs
// (cmake/ProjectHelpers.cmake); it does nothing.
int main() { return 0; }
