# The main script: modules come out of the packs from here on.
import packimport

packimport.install()

import demo

demo.main()
