# The main script: modules come out of the packs from here on.
import __main__

import packimport

packimport.install()

words = getattr(__main__, "__COMMAND_LINE__", "").split()
if "--soak" in words:
    import soak

    soak.main()
elif "--tour" in words:
    import tour

    tour.main()
else:
    import demo

    demo.main()
