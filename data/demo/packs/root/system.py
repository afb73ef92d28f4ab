# The main script: modules come out of the packs from here on.
import __main__

import packimport

packimport.install()

if "--soak" in getattr(__main__, "__COMMAND_LINE__", "").split():
    import soak

    soak.main()
else:
    import demo

    demo.main()
