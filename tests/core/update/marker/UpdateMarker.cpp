// A harmless stand-in for a new program file: when started it writes "started" into
// "started-marker.txt" beside itself and ends.
#include <fstream>
#include <string>

int main(int, char** argv) {
    std::string self = argv[0];
    const auto slash = self.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : self.substr(0, slash);
    std::ofstream(folder + "/started-marker.txt") << "started\n";
    return 0;
}
