// Prints the route read from a GPX file: the route's name on the first line, then its route
// text. For the test that checks the distances against an independent geodesic computation.

#include "routes/GpxRoute.h"

#include <exception>
#include <iostream>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "Aufruf: gpx_route_print DATEI.gpx\n";
        return 2;
    }
    try {
        const TGpxRoute route = ReadGpxRoute(argv[1]);
        std::cout << route.Name << '\n';
        for (const std::string& line : route.Text)
            std::cout << line << '\n';
    } catch (const std::exception& error) {
        std::cerr << error.what() << '\n';
        return 1;
    }
    return 0;
}
