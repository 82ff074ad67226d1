# Three layers over tests/layers/tree: core (the files low/Core*), low, high.
set(LAYERS core low high)
set(LAYER_core_OWNS low/Core)
set(LAYER_core_ALLOWED core)
set(LAYER_low_OWNS low)
set(LAYER_low_ALLOWED low core)
set(LAYER_high_OWNS high)
set(LAYER_high_ALLOWED high low core)
