// SPDX-License-Identifier: Apache-2.0
package recorder.model;

import java.util.AbstractList;
import java.util.List;
import java.util.Objects;
import java.util.function.IntFunction;

/** Lists made as they are read, from columns of numbers: a long day's millions of objects would not fit. */
public final class Views {
    private Views() {}

    /** A list of size elements, element i made by get(i) each time it is read. */
    public static <T> List<T> of(int size, IntFunction<T> get) {
        return new AbstractList<>() {
            @Override
            public T get(int i) {
                Objects.checkIndex(i, size);
                return get.apply(i);
            }

            @Override
            public int size() {
                return size;
            }
        };
    }
}
