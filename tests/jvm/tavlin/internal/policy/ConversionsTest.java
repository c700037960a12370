// SPDX-License-Identifier: Apache-2.0
package tavlin.internal.policy;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.io.IOException;
import java.lang.reflect.InvocationTargetException;
import java.lang.reflect.Method;
import java.lang.reflect.Modifier;
import java.net.URL;
import java.net.URLClassLoader;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;
import java.util.Map;
import java.util.TreeSet;
import java.util.regex.Matcher;
import java.util.regex.Pattern;
import java.util.stream.Collectors;
import java.util.stream.Stream;
import org.junit.jupiter.api.AfterAll;
import org.junit.jupiter.api.BeforeAll;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.Arguments;
import org.junit.jupiter.params.provider.CsvSource;
import org.junit.jupiter.params.provider.MethodSource;
import org.junit.jupiter.params.provider.ValueSource;
import tavlin.internal.load.Loader;

/**
 * The port and value that each of ParallelTavlin's overloads hands to {@code WriteByte(int, int)},
 * for the number types MATLAB and Octave pass. The native call writes the low 8 bits of the
 * value to the port, so those are what the value cases compare.
 */
class ConversionsTest {
    /** The Java types of MATLAB's and Octave's numbers. */
    static final List<Class<?>> TYPES = List.of(double.class, float.class, boolean.class, byte.class, short.class,
            int.class, long.class);
    /** A port and a value of each type that must reach the native call. */
    static final Map<Class<?>, Object> VALID_PORT = Map.of(double.class, 888.0, float.class, 888f, byte.class, (byte) 0x78,
            short.class, (short) 0xD010, int.class, 888, long.class, 888L, boolean.class, true);
    static final Map<Class<?>, Object> VALID_VALUE = Map.of(double.class, 65.7, float.class, 65.7f, boolean.class, true,
            byte.class, (byte) -56, short.class, (short) -12272, int.class, 0x1FF, long.class, -1L);

    @ParameterizedTest(name = "port {0} is {1}")
    @CsvSource({
        "888.0,   888",
        "0.0,     0",
        "-0.0,    0",
        "65535.0, 65535",
        "57584.0, 0xE0F0",
    })
    void aFloatingPortIsTheWholeNumberItNames(double port, String expected) {
        assertEquals(Integer.decode(expected), Conversions.port(port));
        assertEquals(Integer.decode(expected), Conversions.port((float) port), "as a float");
    }

    /** Octave's uint8 and uint16 arrive with their bits kept: a short 0xD010 is -12272. */
    @ParameterizedTest(name = "port {0} is {1}")
    @CsvSource({
        "byte,  -23,    0xE9",
        "byte,  -1,     0xFF",
        "byte,  0x78,   0x78",
        "short, -12272, 0xD010",
        "short, -1,     0xFFFF",
        "short, 0x378,  0x378",
    })
    void aByteOrShortPortIsReadAsUnsigned(String type, int bits, String expected) {
        int port = type.equals("byte") ? Conversions.port((byte) bits) : Conversions.port((short) bits);
        assertEquals(Integer.decode(expected), port);
    }

    /** In the int range a port is passed on unchanged; the kernel refuses all but 0 to 0xFFFF. */
    @ParameterizedTest(name = "port {0}")
    @ValueSource(longs = {0x378, 0, 0xFFFF, 0x10000, 0x10378, -1, -64648, Integer.MAX_VALUE, Integer.MIN_VALUE})
    void anIntPortIsPassedOnUnchanged(long port) {
        assertEquals((int) port, Conversions.port(port));
    }

    /** A long beyond the int range must not wrap onto a real port: 0x1_0000_0378 is not 0x378. */
    @ParameterizedTest(name = "port {0}")
    @ValueSource(longs = {0x1_0000_0378L, 0x1_0000_0000L, 0xFFFF_FFFF_0000_E0F0L, Long.MAX_VALUE, Long.MIN_VALUE})
    void aLongPortBeyondTheIntRangeIsRefused(long port) {
        int passed = Conversions.port(port);
        assertTrue(passed < 0 || passed > 0xFFFF, () -> "port " + port + " passed on as " + passed);
    }

    @ParameterizedTest(name = "port {0}")
    @ValueSource(doubles = {Double.NaN, Double.POSITIVE_INFINITY, Double.NEGATIVE_INFINITY, -1, 65536, 888.5, -0.5, 1e10})
    void aFloatingPortThatNamesNoPortThrows(double port) {
        IllegalArgumentException e = assertThrows(IllegalArgumentException.class, () -> Conversions.port(port));
        assertEquals("port " + port
                + " is not a whole number from 0 to 0xFFFF; pass the port's address, such as 888 for 0x378", e.getMessage());
    }

    /** Truncated toward zero, as Octave and MATLAB truncate; the low 8 bits are written. */
    @ParameterizedTest(name = "value {0} writes {1}")
    @CsvSource({
        "65.0,          0x41",
        "65.7,          0x41",
        "-1.0,          0xFF",
        "-1.5,          0xFF",
        "-0.5,          0x00",
        "200.0,         0xC8",
        "511.9,         0xFF",
        "2147483647.9,  0xFF",
        "-2147483648.9, 0x00",
    })
    void aFloatingValueIsTruncated(double value, String expected) {
        assertEquals(Integer.decode(expected), Conversions.value(value) & 0xFF);
    }

    @ParameterizedTest(name = "value {0}")
    @CsvSource({
        "NaN,           is not a number",
        "Infinity,      is infinite",
        "-Infinity,     is infinite",
        "2147483648.0,  is outside the int range",
        "-2147483649.0, is outside the int range",
        "1e10,          is outside the int range",
    })
    void aFloatingValueWithoutLowBitsThrows(double value, String cause) {
        IllegalArgumentException e = assertThrows(IllegalArgumentException.class, () -> Conversions.value(value));
        assertEquals("value " + value + " " + cause + "; pass the byte to write, 0 to 255", e.getMessage());
    }

    /** uint8(200) and int8(-56) both arrive as the byte -56, and both write 0xC8. */
    @ParameterizedTest(name = "value {0} writes {1}")
    @CsvSource({
        "-56,                  0xC8",
        "200,                  0xC8",
        "-12272,               0x10",
        "-294967296,           0x00",
        "-1,                   0xFF",
        "0x123456789A,         0x9A",
        "-9223372036854775808, 0x00",
    })
    void anIntegerValueKeepsItsLow8Bits(String value, String expected) {
        assertEquals(Integer.decode(expected), Conversions.value(Long.decode(value)) & 0xFF);
    }

    /** Reported as the host gave it: 65535.99f is not shown as the double 65535.98828125. */
    @Test
    void aSinglePrecisionNumberIsReportedAsGiven() {
        assertTrue(assertThrows(IllegalArgumentException.class, () -> Conversions.port(65535.99f)).getMessage()
                .startsWith("port 65535.99 is not"));
        assertTrue(assertThrows(IllegalArgumentException.class, () -> Conversions.value(Float.NaN)).getMessage()
                .startsWith("value NaN is not a number"));
        assertTrue(assertThrows(IllegalArgumentException.class, () -> Conversions.value(3e9f)).getMessage()
                .startsWith("value 3.0E9 is outside"));
    }

    /** MATLAB turns a logical into an int when nothing closer fits: true must not be port 1. */
    @Test
    void aLogicalPortIsRefused() {
        assertTrue(assertThrows(IllegalArgumentException.class, () -> Conversions.port(true)).getMessage()
                .startsWith("port true is a logical"));
    }

    @Test
    void aLogicalValueWritesOneOrZero() {
        assertEquals(1, Conversions.value(true));
        assertEquals(0, Conversions.value(false));
    }

    /**
     * Octave calls the overload whose parameter types equal its arguments' exactly; without one it
     * takes whichever convertible overload reflection lists first, and converts with its own rules.
     * So every pair must be declared, and only (int, int) is native.
     */
    @Test
    void everyPairOfTypesHasItsOwnOverload() {
        TreeSet<String> expected = new TreeSet<>();
        for (Class<?> p : TYPES) {
            for (Class<?> v : TYPES) {
                expected.add(signature(p, v));
            }
        }
        TreeSet<String> declared = new TreeSet<>();
        for (Method m : ParallelTavlin().getMethods()) {
            if (!m.getName().equals("WriteByte")) continue;
            assertTrue(Modifier.isStatic(m.getModifiers()), m::toString);
            assertEquals(m.getParameterTypes()[0] == int.class && m.getParameterTypes()[1] == int.class,
                    Modifier.isNative(m.getModifiers()), m::toString);
            declared.add(signature(m.getParameterTypes()));
        }
        assertEquals(expected, declared);
    }

    static Stream<Arguments> overloads() {
        List<Arguments> all = new ArrayList<>();
        for (Class<?> p : TYPES) {
            for (Class<?> v : TYPES) {
                if (p != int.class || v != int.class) all.add(Arguments.of(p, v));
            }
        }
        return all.stream();
    }

    /** The port and the low 8 bits of the value that VALID_PORT and VALID_VALUE reach the native call as. */
    static final Map<Class<?>, Integer> PORT_PASSED = Map.of(double.class, 888, float.class, 888, byte.class, 0x78,
            short.class, 0xD010, int.class, 888, long.class, 888);
    static final Map<Class<?>, Integer> VALUE_PASSED = Map.of(double.class, 0x41, float.class, 0x41, boolean.class, 1,
            byte.class, 0xC8, short.class, 0x10, int.class, 0xFF, long.class, 0xFF);

    /**
     * A class loader of ParallelTavlin whose native method is the stand-in library's: it throws
     * IllegalStateException("WriteByte(PORT, VALUE)") with what reached it.
     */
    private static URLClassLoader standIn;

    @BeforeAll
    static void loadTheStandIn() throws Exception {
        String standin = System.getProperty("tavlin.test.standin");
        standIn = new URLClassLoader(new URL[] {Path.of(System.getProperty("tavlin.test.systemjar")).toUri().toURL()},
                ClassLoader.getPlatformClassLoader());
        // Read once, at the class loader's one load attempt.
        System.setProperty(Loader.LIBRARY_PROPERTY, standin);
        try {
            Class<?> port = Class.forName("tavlin.Port", true, standIn);
            assertEquals(Loader.FROM_PROPERTY, port.getMethod("librarySource").invoke(null));
            assertEquals(Path.of(standin).toRealPath().toString(), port.getMethod("libraryPath").invoke(null));
        } finally {
            System.clearProperty(Loader.LIBRARY_PROPERTY);
        }
    }

    @AfterAll
    static void closeTheStandIn() throws IOException {
        standIn.close();
    }

    /**
     * Every overload hands the native call the port and value the conversions make of valid
     * arguments, and throws before it with a logical port, or a NaN port or value.
     */
    @ParameterizedTest(name = "WriteByte({0}, {1})")
    @MethodSource("overloads")
    void everyOverloadChecksItsArgumentsBeforeTheNativeCall(Class<?> portType, Class<?> valueType) throws Exception {
        Method write = Class.forName("ParallelTavlin", false, standIn).getMethod("WriteByte", portType, valueType);
        Object port = VALID_PORT.get(portType);
        Object value = VALID_VALUE.get(valueType);
        if (portType == boolean.class) {
            Throwable t = assertThrows(InvocationTargetException.class, () -> write.invoke(null, true, value)).getCause();
            assertEquals(IllegalArgumentException.class, t.getClass(), t::toString);
            return;
        }
        Throwable reached = assertThrows(InvocationTargetException.class, () -> write.invoke(null, port, value)).getCause();
        assertEquals(IllegalStateException.class, reached.getClass(), reached::toString);
        Matcher m = Pattern.compile("WriteByte\\((-?\\d+), (-?\\d+)\\)").matcher(reached.getMessage());
        assertTrue(m.matches(), reached::getMessage);
        assertEquals(PORT_PASSED.get(portType), Integer.parseInt(m.group(1)), reached::getMessage);
        assertEquals(VALUE_PASSED.get(valueType), Integer.parseInt(m.group(2)) & 0xFF, reached::getMessage);
        if (portType == double.class || portType == float.class) {
            Object nan = portType == double.class ? (Object) Double.NaN : (Object) Float.NaN;
            Throwable t = assertThrows(InvocationTargetException.class, () -> write.invoke(null, nan, value)).getCause();
            assertEquals(IllegalArgumentException.class, t.getClass(), t::toString);
        }
        if (valueType == double.class || valueType == float.class) {
            Object nan = valueType == double.class ? (Object) Double.NaN : (Object) Float.NaN;
            Throwable t = assertThrows(InvocationTargetException.class, () -> write.invoke(null, port, nan)).getCause();
            assertEquals(IllegalArgumentException.class, t.getClass(), t::toString);
            assertTrue(t.getMessage().startsWith("value NaN is not a number"), t::getMessage);
        }
    }

    private static Class<?> ParallelTavlin() {
        try {
            return Class.forName("ParallelTavlin");
        } catch (ClassNotFoundException e) {
            throw new AssertionError(e);
        }
    }

    private static String signature(Class<?>... types) {
        return Arrays.stream(types).map(Class::getName).collect(Collectors.joining(", ", "WriteByte(", ")"));
    }
}
