"""Imports modules out of the packs: a module "a.b" is the file "a/b.py" that the module pack finds."""
import importlib.abc
import importlib.util
import sys

import pack


class PackFinder(importlib.abc.MetaPathFinder, importlib.abc.Loader):
    def find_spec(self, name, path, target=None):
        file_name = name.replace(".", "/") + ".py"
        if not pack.Exist(file_name):
            return None
        return importlib.util.spec_from_loader(name, self, origin=file_name)

    def create_module(self, spec):
        return None

    def exec_module(self, module):
        file_name = module.__spec__.origin
        source = pack.Get(file_name)
        if source is None:
            raise ImportError("cannot read " + file_name)
        exec(compile(source, file_name, "exec"), module.__dict__)


def install():
    if not any(isinstance(finder, PackFinder) for finder in sys.meta_path):
        sys.meta_path.insert(0, PackFinder())
