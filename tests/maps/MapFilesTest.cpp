/*
 * Checks with a table of cases how a map's name is turned into the name of its .json file.
 */
#include "maps/MapFiles.h"

#include <gtest/gtest.h>

#include <string>

TEST(MapFilesTest, FileNamesComeFromMapNamesAndStayInsideTheFolder) {
    // In "../../etc" each slash becomes an underscore and the leading dots are dropped, which
    // leaves "_.._etc"; a name with nothing left, such as "..", becomes "map".
    struct Case {
        std::string mapName;
        std::string file;
    } cases[] = {{"Coast", "Coast.json"},
                 {"a/b\\c:d", "a_b_c_d.json"},
                 {"..", "map.json"},
                 {"../../etc", "_.._etc.json"},
                 {"  .hidden ", "hidden.json"},
                 {"", "map.json"},
                 {"tab\there", "tab_here.json"},
                 {"Округа США", "Округа США.json"},
                 {std::string(100, 'x'), std::string(80, 'x') + ".json"},
                 // Cut on a whole character: 79 bytes and then a two-byte letter.
                 {std::string(79, 'x') + "éé", std::string(79, 'x') + ".json"}};
    for (const auto& c : cases) EXPECT_EQ(MapFiles::FileNameFor(c.mapName), c.file) << c.mapName;
}
