// eolconv: rewrites one text file in place with DOS, Macintosh or UNIX line
// ends.
#include "eolconv.hpp"

int main(int argc, char* argv[]) { return eolconv::run_eolconv(argc, argv); }
